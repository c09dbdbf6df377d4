// A button's tooltip text (its title) that keeps quiet from a click on the button until the
// pointer leaves it. The native tooltip comes back on the smallest move of a resting pointer, and
// what the click opened or moved (a menu above the button, a panel shown alone) lies just where
// it would float.

export function quietTitle(node, text) {
  let quiet = false;
  const apply = () => {
    if (quiet) node.removeAttribute('title');
    else node.title = text;
  };
  const hush = () => {
    quiet = true;
    apply();
  };
  const wake = () => {
    quiet = false;
    apply();
  };
  node.addEventListener('click', hush);
  node.addEventListener('pointerleave', wake);
  apply();
  return {
    update(next) {
      text = next;
      apply();
    },
    destroy() {
      node.removeEventListener('click', hush);
      node.removeEventListener('pointerleave', wake);
    },
  };
}
