import { describe, it, expect } from 'vitest';
import { eulaTexts } from './index.js';
import { locales } from '../i18n/locale.js';

// Per section: its heading in each language (in the order of `locales`) and its paragraphs.
const sections = [
  [['1. SUBJECT MATTER', '1. GEGENSTAND', '1. OBJETO', '1. OBJET', '1. OGGETTO', '1. ONDERWERP', '1. OBJETO'], 2],
  [['2. GRANT OF LICENCE', '2. LIZENZERTEILUNG', '2. CONCESIÓN DE LICENCIA', '2. OCTROI DE LICENCE', '2. CONCESSIONE DELLA LICENZA', '2. LICENTIEVERLENING', '2. CONCESSÃO DE LICENÇA'], 2],
  [['3. REDISTRIBUTION', '3. WEITERGABE', '3. REDISTRIBUCIÓN', '3. REDISTRIBUTION', '3. RIDISTRIBUZIONE', '3. VERDERE VERSPREIDING', '3. REDISTRIBUIÇÃO'], 2],
  [['4. RESTRICTIONS', '4. EINSCHRÄNKUNGEN', '4. RESTRICCIONES', '4. RESTRICTIONS', '4. RESTRIZIONI', '4. BEPERKINGEN', '4. RESTRIÇÕES'], 2],
  [['5. THIRD-PARTY COMPONENTS', '5. KOMPONENTEN VON DRITTANBIETERN', '5. COMPONENTES DE TERCEROS', '5. COMPOSANTS TIERS', '5. COMPONENTI DI TERZI', '5. COMPONENTEN VAN DERDEN', '5. COMPONENTES DE TERCEIROS'], 1],
  [['6. NETWORK CONNECTION', '6. NETZWERKVERBINDUNG', '6. CONEXIÓN DE RED', '6. CONNEXION RÉSEAU', '6. CONNESSIONE DI RETE', '6. NETWERKVERBINDING', '6. LIGAÇÃO À REDE'], 3],
  [['7. NO WARRANTY', '7. KEINE GEWÄHRLEISTUNG', '7. AUSENCIA DE GARANTÍA', '7. ABSENCE DE GARANTIE', '7. ASSENZA DI GARANZIA', '7. GEEN GARANTIE', '7. AUSÊNCIA DE GARANTIA'], 2],
  [['8. LIABILITY', '8. HAFTUNG', '8. RESPONSABILIDAD', '8. RESPONSABILITÉ', '8. RESPONSABILITÀ', '8. AANSPRAKELIJKHEID', '8. RESPONSABILIDADE'], 3],
  [['9. TERM AND TERMINATION', '9. LAUFZEIT UND BEENDIGUNG', '9. DURACIÓN Y TERMINACIÓN', '9. DURÉE ET RÉSILIATION', '9. DURATA E RISOLUZIONE', '9. DUUR EN BEËINDIGING', '9. VIGÊNCIA E CESSAÇÃO'], 1],
  [['10. GOVERNING LAW AND VENUE', '10. ANWENDBARES RECHT UND GERICHTSSTAND', '10. LEY APLICABLE Y FUERO', '10. DROIT APPLICABLE ET FOR', '10. LEGGE APPLICABILE E FORO COMPETENTE', '10. TOEPASSELIJK RECHT EN BEVOEGDE RECHTER', '10. LEI APLICÁVEL E FORO'], 3],
];

describe('licence agreement texts', () => {
  it.each(locales.map((id, i) => [id, i]))('%s: two intro paragraphs, the ten headings, the maker', (id, i) => {
    const text = eulaTexts[id];
    expect(Object.keys(eulaTexts)).toEqual(locales);
    expect(text.intro).toHaveLength(2);
    expect(text.sections.map((s) => [s.title, s.body.length])).toEqual(sections.map(([titles, n]) => [titles[i], n]));
    for (const paragraph of [...text.intro, ...text.sections.flatMap((s) => s.body), text.rights]) {
      expect(typeof paragraph === 'string' && paragraph.trim().length > 0).toBe(true);
    }
    expect(text.intro[0]).toContain('Brenquista');
    expect(text.intro[0]).toContain('https://brenquista.de');
    expect(text.rights).toContain('Brenquista');
  });
});
