export const eulaIt = {
  intro: [
    'Brenquista, Hafenstraße 12, 20459 Amburgo, Germania — https://brenquista.de',
    'Leggere attentamente il presente Contratto di Licenza con l’Utente Finale prima di installare Velmorant Dashboard. Installando o utilizzando il programma si accetta il presente contratto. Chi non lo accetta non deve installare né utilizzare il programma.',
  ],
  sections: [
    {
      title: '1. OGGETTO',
      body: [
        'Il presente contratto riguarda il programma Velmorant Dashboard, i suoi file di configurazione e la sua documentazione, compreso il manuale utente (nel complesso, il «Software»).',
        'Il Software è offerto come download gratuito. Il suo ottenimento non dà diritto a consegna, assistenza, manutenzione o aggiornamenti.',
      ],
    },
    {
      title: '2. CONCESSIONE DELLA LICENZA',
      body: [
        'Brenquista concede all’utente il diritto non esclusivo, mondiale, perpetuo e gratuito di installare e utilizzare il Software su un numero qualsiasi di dispositivi, per scopi privati e commerciali.',
        'Il Software è concesso in licenza, non venduto. La titolarità, il diritto d’autore e ogni altro diritto sul Software restano a Brenquista.',
      ],
    },
    {
      title: '3. RIDISTRIBUZIONE',
      body: [
        'L’utente può cedere il Software a terzi purché resti invariato e completo, sia ceduto gratuitamente e sia accompagnato dal presente contratto.',
        'La vendita del Software, il suo abbinamento a un prodotto o servizio a pagamento o la sua distribuzione con un altro nome o marchio richiedono il previo consenso scritto di Brenquista.',
      ],
    },
    {
      title: '4. RESTRIZIONI',
      body: [
        'Non è consentito modificare, tradurre, decompilare, disassemblare o decodificare in altro modo il Software, salvo quando e nella misura in cui la legge lo consenta espressamente nonostante questa restrizione.',
        'Non è consentito rimuovere o alterare le note di copyright, i marchi o le altre indicazioni di proprietà presenti nel Software o nella sua documentazione.',
      ],
    },
    {
      title: '5. COMPONENTI DI TERZI',
      body: [
        'Il Software contiene componenti di altri produttori soggetti alle proprie licenze open source, elencati alla voce Credits nel pannello Informazioni. Per tali componenti valgono le loro licenze, che prevalgono sul presente contratto.',
      ],
    },
    {
      title: '6. CONNESSIONE DI RETE',
      body: [
        'Il Software contatta i server di Brenquista solo in tre casi: cerca una nuova versione all’avvio e quando l’utente lo richiede con il pulsante di aggiornamento; carica le note di rilascio quando si apre la finestra delle novità; e invia un messaggio di suggerimenti quando l’utente lo spedisce dal pannello Suggerimenti. Tale messaggio contiene quanto inserito e una copia delle impostazioni da cui sono stati rimossi tutti i token di accesso.',
        'Nient’altro viene trasmesso a Brenquista: nessun dato di utilizzo, nessuna identità della macchina e nessun contenuto della parete. Tutte le altre connessioni vanno agli indirizzi configurati dall’utente stesso, come pagine web, feed, stream, il servizio meteo e un server di IA facoltativo.',
        'È possibile bloccare il dominio di Brenquista nella propria rete. Il Software resta pienamente utilizzabile; non sono disponibili soltanto la ricerca di aggiornamenti, le note di rilascio online e il messaggio di suggerimenti.',
      ],
    },
    {
      title: '7. ASSENZA DI GARANZIA',
      body: [
        'Nei limiti consentiti dalla legge, il Software è fornito «così com’è», senza garanzie di alcun tipo, espresse o implicite, comprese le garanzie di commerciabilità, idoneità a uno scopo particolare e non violazione di diritti altrui.',
        'Il Software non è progettato per impieghi in cui un suo guasto potrebbe causare morte, lesioni personali o danni a cose o all’ambiente, e non deve esservi utilizzato.',
      ],
    },
    {
      title: '8. RESPONSABILITÀ',
      body: [
        'Nei limiti consentiti dalla legge, Brenquista non risponde dei danni derivanti dall’uso del Software o dall’impossibilità di usarlo, compresi perdita di dati, mancato guadagno e interruzioni dell’attività.',
        'Resta salva la responsabilità per dolo o colpa grave, per lesioni alla vita, all’integrità fisica o alla salute e quella prevista dalla normativa inderogabile sulla responsabilità da prodotto.',
        'L’utente è responsabile del backup regolare dei propri dati e della propria configurazione, in particolare del file delle impostazioni e dei file delle note.',
      ],
    },
    {
      title: '9. DURATA E RISOLUZIONE',
      body: [
        'Il presente contratto ha durata indeterminata. Si risolve automaticamente, senza preavviso, se l’utente ne viola una qualsiasi clausola; in tal caso l’utente deve cessare l’uso del Software e cancellarne tutte le copie.',
      ],
    },
    {
      title: '10. LEGGE APPLICABILE E FORO COMPETENTE',
      body: [
        'Il presente contratto è regolato dal diritto della Repubblica Federale di Germania, con esclusione della Convenzione delle Nazioni Unite sui contratti di compravendita internazionale di merci.',
        'Ove la legge lo consenta, il foro competente per tutte le controversie derivanti dal presente contratto è Amburgo, Germania.',
        'Se una disposizione del presente contratto è o diventa invalida, la validità delle restanti disposizioni non ne è pregiudicata. La disposizione invalida è sostituita dalla disposizione valida più vicina al suo scopo.',
      ],
    },
  ],
  rights: '© 2016 Brenquista. Tutti i diritti riservati.',
};
