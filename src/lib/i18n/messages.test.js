import { describe, expect, it } from 'vitest';
import { messages, messagesEn } from './messages.js';
import { locales } from './locale.js';

const placeholders = (text) => (text.match(/\{[^{}]*\}/g) ?? []).sort();

const flatten = (table) =>
  Object.entries(table).flatMap(([group, keys]) =>
    Object.entries(keys).map(([key, text]) => [`${group}.${key}`, text]),
  );

describe('message tables', () => {
  it('has one table per interface language, English being messagesEn itself', () => {
    expect(Object.keys(messages)).toEqual(locales);
    expect(messages.en).toBe(messagesEn);
  });

  it('English holds 22 groups, 269 two-part keys and the eleven placeholder texts', () => {
    const entries = flatten(messagesEn);
    expect(Object.keys(messagesEn)).toHaveLength(22);
    expect(entries).toHaveLength(269);
    const withPlaceholders = Object.fromEntries(
      entries.filter(([, text]) => placeholders(text).length).map(([k, t]) => [k, placeholders(t)]),
    );
    expect(withPlaceholders).toEqual({
      'common.settingsNotSaved': ['{error}'],
      'common.settingsSaveFailed': ['{error}'],
      'feedback.sendFailedMsg': ['{error}'],
      'dashboard.linkSaved': ['{url}'],
      'dashboard.linkSaveFailed': ['{error}'],
      'content.newsUrlsCount': ['{count}'],
      'content.newsUrlsTooMany': ['{count}'],
      'widget.newsFeedFailed': ['{feeds}'],
      'system.ollamaModelsFound': ['{count}'],
      'system.ollamaModelMissing': ['{model}'],
      'preset.duplicateName': ['{name}'],
    });
  });

  it.each(locales.filter((id) => id !== 'en'))(
    '%s has exactly the English groups, keys and placeholders, in order',
    (id) => {
      const table = messages[id];
      expect(Object.keys(table)).toEqual(Object.keys(messagesEn));
      for (const group of Object.keys(messagesEn)) {
        expect(Object.keys(table[group]), group).toEqual(Object.keys(messagesEn[group]));
      }
      for (const [key, text] of flatten(table)) {
        expect(typeof text === 'string' && text.trim().length > 0, key).toBe(true);
        expect(placeholders(text), key).toEqual(placeholders(lookupEn(key)));
      }
    },
  );
});

function lookupEn(key) {
  const [group, name] = key.split('.');
  return messagesEn[group][name];
}
