import { describe, expect, it } from 'vitest';
import { readFileSync, readdirSync } from 'node:fs';
import { join, relative } from 'node:path';
import { messages, messagesEn } from './messages.js';
import { locales } from './locale.js';

const placeholders = (text) => (text.match(/\{[^{}]*\}/g) ?? []).sort();

const flatten = (table) =>
  Object.entries(table).flatMap(([group, keys]) =>
    Object.entries(keys).map(([key, text]) => [`${group}.${key}`, text]),
  );

const src = join(import.meta.dirname, '../..');

/** The interface's own sources: every script and component, without tests and the tables. */
function sources() {
  return readdirSync(src, { recursive: true })
    .filter((file) => /\.(js|svelte)$/.test(file) && !file.endsWith('.test.js'))
    .map((file) => join(src, file))
    .filter((path) => !path.startsWith(join(src, 'lib/i18n/messages')));
}

describe('message tables', () => {
  it('has one table per interface language, English being messagesEn itself', () => {
    expect(Object.keys(messages)).toEqual(locales);
    expect(messages.en).toBe(messagesEn);
  });

  it.each(locales)('%s holds the English groups and two-part keys, in order, each with a text', (id) => {
    const table = messages[id];
    expect(Object.keys(table)).toEqual(Object.keys(messagesEn));
    for (const group of Object.keys(messagesEn)) {
      expect(group).toMatch(/^[A-Za-z]+$/);
      expect(Object.keys(table[group]), group).toEqual(Object.keys(messagesEn[group]));
    }
    for (const [key, text] of flatten(table)) {
      expect(key).toMatch(/^[A-Za-z]+\.[A-Za-z0-9]+$/);
      expect(typeof text === 'string' && text.trim().length > 0, key).toBe(true);
      expect(placeholders(text), key).toEqual(placeholders(lookupEn(key)));
    }
  });

  it('gives placeholders to these English texts only', () => {
    const withPlaceholders = Object.fromEntries(
      flatten(messagesEn)
        .filter(([, text]) => placeholders(text).length)
        .map(([k, t]) => [k, placeholders(t)]),
    );
    expect(withPlaceholders).toEqual({
      'common.settingsNotSaved': ['{error}'],
      'common.settingsSaveFailed': ['{error}'],
      'common.settingsOverLimit': ['{error}'],
      'closing.failed': ['{error}'],
      'closing.notes': ['{file}'],
      'feedback.sendFailedMsg': ['{error}'],
      'dashboard.linkSaved': ['{url}'],
      'dashboard.linkSaveFailed': ['{error}'],
      'content.newsUrlsCount': ['{count}'],
      'content.newsUrlsTooMany': ['{count}'],
      'widget.newsFeedFailed': ['{feeds}'],
      'system.ollamaModelsFound': ['{count}'],
      'system.ollamaModelMissing': ['{model}'],
      'preset.duplicateName': ['{name}'],
      'notes.conflict': ['{copy}', '{file}'],
      'widget.weatherStatus': ['{status}'],
    });
  });

  it('holds every key that the interface names', () => {
    const groups = Object.keys(messagesEn).join('|');
    const named = new RegExp(`['"\`](?:${groups})\\.[A-Za-z0-9]+['"\`]`, 'g');
    const missing = sources().flatMap((path) =>
      [...readFileSync(path, 'utf8').matchAll(named)]
        .map(([quoted]) => quoted.slice(1, -1))
        .filter((key) => typeof lookupEn(key) !== 'string')
        .map((key) => `${relative(src, path)}: ${key}`),
    );
    expect(missing).toEqual([]);
    expect(sources().length).toBeGreaterThan(50);
  });
});

function lookupEn(key) {
  const [group, name] = key.split('.');
  return messagesEn[group]?.[name];
}
