// @vitest-environment jsdom
import { describe, it, expect, afterEach } from 'vitest';
import { quietTitle } from './quietTitle.js';

afterEach(() => {
  document.body.innerHTML = '';
});

describe('quiet title', () => {
  it('drops the title on a click and gives it back, in its latest text, once the pointer leaves', () => {
    const button = document.body.appendChild(document.createElement('button'));
    const action = quietTitle(button, 'Show only this widget');
    expect(button.title).toBe('Show only this widget');
    button.click();
    expect(button.hasAttribute('title')).toBe(false);
    action.update('Show all widgets');
    expect(button.hasAttribute('title')).toBe(false);
    button.dispatchEvent(new Event('pointerleave'));
    expect(button.title).toBe('Show all widgets');
    action.destroy();
    button.click();
    expect(button.title).toBe('Show all widgets');
  });
});
