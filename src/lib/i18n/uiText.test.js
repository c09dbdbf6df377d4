import { afterEach, describe, expect, it } from 'vitest';
import { lookupMessage, uiText } from './uiText.js';
import { localeState } from './locale.js';
import { messages, messagesEn } from './messages.js';

afterEach(() => {
  localeState.id = 'en';
});

describe('lookupMessage', () => {
  it.each([
    ['common.close', 'Close'],
    ['common', undefined],
    ['common.close.more', undefined],
    ['nothing.here', undefined],
    ['common.constructor', undefined],
    ['common.hasOwnProperty', undefined],
    ['__proto__.toString', undefined],
    ['', undefined],
  ])('%j gives %j', (key, expected) => {
    expect(lookupMessage(messagesEn, key)).toBe(expected);
  });

  it('gives nothing for a missing table', () => {
    expect(lookupMessage(undefined, 'common.close')).toBeUndefined();
    expect(lookupMessage(null, 'common.close')).toBeUndefined();
  });
});

describe('uiText', () => {
  it('reads the table of the current language', () => {
    expect(uiText('common.close')).toBe('Close');
    localeState.id = 'de';
    expect(uiText('common.close')).toBe('Schließen');
    localeState.id = 'pt';
    expect(uiText('common.close')).toBe('Fechar');
  });

  it('falls back to English, then to the key itself', () => {
    localeState.id = 'fr';
    const saved = messages.fr.common.close;
    delete messages.fr.common.close;
    try {
      expect(uiText('common.close')).toBe('Close');
    } finally {
      messages.fr.common.close = saved;
    }
    expect(uiText('common.nothing')).toBe('common.nothing');
    expect(uiText('common')).toBe('common');
  });

  it('fills named placeholders and leaves unnamed ones as written', () => {
    expect(uiText('content.newsUrlsCount', { count: 3 })).toBe('3 of max. 10 feeds');
    expect(uiText('content.newsUrlsCount', { other: 1 })).toBe('{count} of max. 10 feeds');
    expect(uiText('content.newsUrlsCount')).toBe('{count} of max. 10 feeds');
    localeState.id = 'de';
    expect(uiText('widget.newsFeedFailed', { feeds: 'a.ch, b.de' })).toBe(
      'Feed konnte nicht gelesen werden: a.ch, b.de',
    );
  });

  it('puts values in literally and replaces every occurrence', () => {
    expect(uiText('feedback.sendFailedMsg', { error: "$& $' $$" })).toBe("Send failed: $& $' $$");
    expect(uiText('{a} and {a}, {b}', { a: 1, b: null })).toBe('1 and 1, null');
  });
});
