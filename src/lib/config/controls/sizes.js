// The segment choices of text sizes and picture places, in the order the forms show them.
import { uiText } from '../../i18n/uiText.js';

export const textSizeOptions = () => [
  { value: 'extraSmall', text: 'XS', title: uiText('rss.sizeExtraSmall') },
  { value: 'small', text: 'S', title: uiText('rss.sizeSmall') },
  { value: 'medium', text: 'M', title: uiText('rss.sizeMedium') },
  { value: 'large', text: 'L', title: uiText('rss.sizeLarge') },
  { value: 'extraLarge', text: 'XL', title: uiText('rss.sizeExtraLarge') },
];

export const pictureOptions = () =>
  [
    ['none', 'rss.pictureNone'],
    ['background', 'rss.pictureBackground'],
    ['left', 'rss.pictureLeft'],
    ['top', 'rss.pictureTop'],
    ['right', 'rss.pictureRight'],
  ].map(([value, key]) => ({ value, text: uiText(key), title: uiText(key) }));
