// Line icons of the content widgets' states, on the 24 × 24 grid of dock/Icon.svelte.
export const stateIcons = {
  // a circle with an exclamation mark
  alert: ['M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18', 'M12 7.5v5.5', 'M12 16.5h.01'],
};
