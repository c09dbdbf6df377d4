// The current interface language. Its one field `id` is reactive: every text drawn through
// uiText reads it, so setting it redraws all texts at once.
export const localeState = $state({ id: 'en' });
