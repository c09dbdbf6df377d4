import { describe, it, expect } from 'vitest';
import { validateFeedback, feedbackPayload } from './feedback.js';
import { failureText } from '../ipc/failure.js';

describe('feedback form rules', () => {
  it.each([
    ['all filled', { name: 'Ann', email: 'ann@acme.io', message: 'Hello' }, null],
    ['blank name', { name: '  ', email: 'ann@acme.io', message: 'Hello' }, 'invalid'],
    ['no address', { name: 'Ann', email: '', message: 'Hello' }, 'invalid'],
    ['pictures only (no visible text)', { name: 'Ann', email: 'ann@acme.io', message: ' \n ' }, 'invalid'],
    ['blank name beats a bad address', { name: '', email: 'nope', message: 'Hello' }, 'invalid'],
    ['padded address', { name: 'Ann', email: '  ann@acme.io  ', message: 'Hello' }, null],
    ['no domain point', { name: 'Ann', email: 'ann@acme', message: 'Hello' }, 'invalidEmail'],
    ['two @', { name: 'Ann', email: 'ann@x@acme.io', message: 'Hello' }, 'invalidEmail'],
    ['blank inside', { name: 'Ann', email: 'ann smith@acme.io', message: 'Hello' }, 'invalidEmail'],
    ['nothing before @', { name: 'Ann', email: '@acme.io', message: 'Hello' }, 'invalidEmail'],
    ['nothing after the point', { name: 'Ann', email: 'ann@acme.', message: 'Hello' }, 'invalidEmail'],
    ['the pattern allows what a parser may refuse', { name: 'Ann', email: 'a..b@x.y', message: 'Hi' }, null],
  ])('%s', (_, form, expected) => {
    expect(validateFeedback(form)).toBe(expected);
  });

  it.each([
    ['Ann', '', 'Ann'],
    [' Ann ', ' Acme ', 'Ann, Acme'],
    ['Ann', 'Acme, Inc.', 'Ann, Acme, Inc.'],
  ])('name %j and company %j give the display name %j', (name, company, displayName) => {
    const payload = feedbackPayload({ name, company, email: ' ann@acme.io ', categoryLabel: 'Bug report', html: '<p>x</p>' });
    expect(payload).toEqual({
      displayName,
      fromEmail: 'ann@acme.io',
      subject: 'Velmorant Dashboard: Bug report',
      htmlBody: '<p>x</p>',
      attachments: [],
    });
    expect(Object.keys(payload)).toEqual(['displayName', 'fromEmail', 'subject', 'htmlBody', 'attachments']);
  });

  it('shows an error object by its message and anything else as text', () => {
    expect(failureText(new Error('login denied'))).toBe('login denied');
    expect(failureText('Invalid e-mail address: \'a..b@x.y\'')).toBe("Invalid e-mail address: 'a..b@x.y'");
  });
});
