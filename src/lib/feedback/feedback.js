// The feedback form's rules: which fields must be filled, the address pattern, and the mail
// payload handed to the core.

export const categories = ['general', 'bug', 'feature', 'question', 'other'];

export const categoryKeys = {
  general: 'feedback.subjectGeneral',
  bug: 'feedback.subjectBug',
  feature: 'feedback.subjectFeature',
  question: 'feedback.subjectQuestion',
  other: 'feedback.subjectOther',
};

export const subjectPrefix = 'Velmorant Dashboard: ';

const emailPattern = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** "invalid", "invalidEmail" or null for a form that may be sent; `message` is the visible text. */
export function validateFeedback({ name, email, message }) {
  if (!name.trim() || !email.trim() || !message.trim()) return 'invalid';
  if (!emailPattern.test(email.trim())) return 'invalidEmail';
  return null;
}

/** The `send_feedback` payload; `categoryLabel` is the chosen category in the current language. */
export function feedbackPayload({ name, company, email, categoryLabel, html }) {
  return {
    displayName: [name.trim(), company.trim()].filter(Boolean).join(', '),
    fromEmail: email.trim(),
    subject: subjectPrefix + categoryLabel,
    htmlBody: html,
    attachments: [],
  };
}

