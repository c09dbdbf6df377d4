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
  document.addEventListener('keydown', onTab, true);
  document.addEventListener('focusin', onFocusIn);

  return {
    destroy() {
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
