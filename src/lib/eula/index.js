// The licence agreement in each interface language: two intro paragraphs, ten numbered sections
// and the maker's rights line. These texts stand outside the message tables.
import { eulaEn } from './en.js';
import { eulaDe } from './de.js';
import { eulaEs } from './es.js';
import { eulaFr } from './fr.js';
import { eulaIt } from './it.js';
import { eulaNl } from './nl.js';
import { eulaPt } from './pt.js';

export const eulaTexts = { en: eulaEn, de: eulaDe, es: eulaEs, fr: eulaFr, it: eulaIt, nl: eulaNl, pt: eulaPt };
