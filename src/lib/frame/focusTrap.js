// Keeps keyboard focus inside a modal container. Traps stack: the newest one is active, and
// closing it hands the focus back to where it was before, or to the trap beneath.

export const focusableSelector = [
  'a[href]',
  'button:not([disabled])',
  'input:not([disabled])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  'iframe',
  '[contenteditable]:not([contenteditable="false"])',
  '[tabindex]:not([tabindex="-1"])',
].join(',');

const stack = [];
const returnFocus = new Map();

function focusables(container) {
  return [...container.querySelectorAll(focusableSelector)].filter(
    (el) => el.getClientRects().length > 0 && !el.hasAttribute('inert'),
  );
}

function focusInitial(container) {
  const target =
    container.querySelector('[data-autofocus]') ?? focusables(container)[0] ?? container;
  if (target === container && !container.hasAttribute('tabindex')) {
    container.setAttribute('tabindex', '-1');
  }
  target.focus({ preventScroll: true });
}

/**
 * The key presses made inside a frame of the container go to the frame's own document, not to
 * this one. For every frame whose document the page may reach (its own pages): Escape is passed
 * on to the frame element, so that the container's closing rule hears it; and a Tab that leaves
 * the frame for somewhere outside the container brings the focus back to the container's first
 * focusable element (with Shift, its last).
 */
function trapFrames(container, active) {
  const seen = new WeakSet(); // the frame documents listened to
  const listeners = [];

  const listen = (frame) => {
    let win;
    try {
      win = frame.contentWindow;
      if (!win || seen.has(win.document)) return;
      seen.add(win.document);
    } catch {
      return; // a page of another origin keeps its keys to itself
    }
    const onKey = (event) => {
      if (!active() || event.defaultPrevented) return;
      if (event.key === 'Escape') {
        frame.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
      } else if (event.key === 'Tab') {
        const back = event.shiftKey;
        setTimeout(() => {
          if (!active() || container.contains(document.activeElement)) return;
          const items = focusables(container);
          (back ? items.at(-1) : items[0])?.focus({ preventScroll: true });
        });
      }
    };
    win.addEventListener('keydown', onKey, true);
    listeners.push([win, onKey]);
  };
  const onLoad = (event) => {
    if (event.target instanceof HTMLIFrameElement) listen(event.target);
  };

  container.querySelectorAll('iframe').forEach(listen);
  // A frame has a new document after every load; `load` does not bubble, so it is caught on its way down.
  container.addEventListener('load', onLoad, true);
  return {
    destroy() {
      container.removeEventListener('load', onLoad, true);
      for (const [win, onKey] of listeners.splice(0)) {
        try {
          win.removeEventListener('keydown', onKey, true);
        } catch {
          // the frame's document is gone
        }
      }
    },
  };
}

/** Element action: traps the focus in `container` until `destroy` is called. */
export function focusTrap(container) {
  stack.push(container);
  returnFocus.set(container, document.activeElement);
  focusInitial(container);

  const onTab = (event) => {
    if (event.key !== 'Tab' || stack.at(-1) !== container) return;
    const items = focusables(container);
    const active = document.activeElement;
    if (items.length === 0) {
      event.preventDefault();
      container.focus({ preventScroll: true });
      return;
    }
    const first = items[0];
    const last = items[items.length - 1];
    const outside = !container.contains(active);
    if (event.shiftKey) {
      if (active === container || active === first || outside) {
        event.preventDefault();
        last.focus();
      }
    } else if (active === container || active === last || outside) {
      event.preventDefault();
      first.focus();
    }
  };
  const onFocusIn = (event) => {
    if (stack.at(-1) !== container) return;
    if (!container.contains(event.target)) focusInitial(container);
  };
  const frames = trapFrames(container, () => stack.at(-1) === container);
  document.addEventListener('keydown', onTab, true);
  document.addEventListener('focusin', onFocusIn);

  return {
    destroy() {
      frames.destroy();
      document.removeEventListener('keydown', onTab, true);
      document.removeEventListener('focusin', onFocusIn);
      const at = stack.lastIndexOf(container);
      if (at >= 0) stack.splice(at, 1);
      let previous = returnFocus.get(container);
      returnFocus.delete(container);
      if (previous && (!previous.isConnected || container.contains(previous))) previous = null;
      const top = stack.at(-1);
      if (top) {
        if (!previous) return;
        if (top.contains(previous)) {
          previous.focus({ preventScroll: true });
        } else {
          const own = returnFocus.get(top);
          if (!own || !own.isConnected) returnFocus.set(top, previous);
        }
      } else if (previous) {
        previous.focus({ preventScroll: true });
      }
    },
  };
}
