export const eulaNl = {
  intro: [
    'Brenquista, Hafenstraße 12, 20459 Hamburg, Duitsland — https://brenquista.de',
    'Lees deze licentieovereenkomst voor eindgebruikers zorgvuldig voordat u Velmorant Dashboard installeert. Door het programma te installeren of te gebruiken aanvaardt u deze overeenkomst. Aanvaardt u haar niet, installeer en gebruik het programma dan niet.',
  ],
  sections: [
    {
      title: '1. ONDERWERP',
      body: [
        'Deze overeenkomst geldt voor het programma Velmorant Dashboard, de configuratiebestanden en de documentatie ervan, met inbegrip van de handleiding (samen de „Software”).',
        'De Software wordt aangeboden als gratis download. Het verkrijgen ervan geeft geen recht op levering, ondersteuning, onderhoud of updates.',
      ],
    },
    {
      title: '2. LICENTIEVERLENING',
      body: [
        'Brenquista verleent u het niet-exclusieve, wereldwijde, eeuwigdurende en kosteloze recht om de Software op een onbeperkt aantal apparaten te installeren en te gebruiken, voor privé- en zakelijke doeleinden.',
        'De Software wordt in licentie gegeven, niet verkocht. Eigendom, auteursrecht en alle andere rechten op de Software blijven bij Brenquista.',
      ],
    },
    {
      title: '3. VERDERE VERSPREIDING',
      body: [
        'U mag de Software aan anderen doorgeven, mits zij ongewijzigd en volledig blijft, kosteloos wordt doorgegeven en deze overeenkomst erbij wordt gevoegd.',
        'Voor het verkopen van de Software, het bundelen ervan met een betaald product of een betaalde dienst, of het verspreiden onder een andere naam of een ander merk is de voorafgaande schriftelijke toestemming van Brenquista vereist.',
      ],
    },
    {
      title: '4. BEPERKINGEN',
      body: [
        'U mag de Software niet wijzigen, vertalen, decompileren, disassembleren of op een andere manier terugvertalen, behalve wanneer en voor zover de wet dat ondanks deze beperking uitdrukkelijk toestaat.',
        'U mag auteursrechtvermeldingen, merken en andere eigendomsvermeldingen in de Software of de documentatie niet verwijderen of wijzigen.',
      ],
    },
    {
      title: '5. COMPONENTEN VAN DERDEN',
      body: [
        'De Software bevat componenten van andere makers die onder hun eigen opensourcelicenties vallen; ze staan onder Credits in het venster Over. Voor die componenten gelden hun eigen licenties, die voorgaan op deze overeenkomst.',
      ],
    },
    {
      title: '6. NETWERKVERBINDING',
      body: [
        'De Software maakt alleen in drie gevallen verbinding met servers van Brenquista: bij het starten en wanneer u daarom vraagt met de updateknop zoekt zij naar een nieuwe versie; wanneer u het nieuwsvenster opent laadt zij de releaseopmerkingen; en wanneer u vanuit het feedbackvenster feedback verstuurt, verzendt zij die mail. Die mail bevat wat u hebt ingevuld en een kopie van uw instellingen waaruit alle toegangstokens zijn verwijderd.',
        'Verder wordt niets naar Brenquista verzonden: geen gebruiksgegevens, geen machine-identiteit en geen inhoud van uw wand. Alle andere verbindingen gaan naar adressen die u zelf instelt, zoals webpagina’s, feeds, streams, de weerdienst en een optionele AI-server.',
        'U kunt het domein van Brenquista in uw netwerk blokkeren. De Software blijft dan volledig bruikbaar; alleen het zoeken naar updates, de online releaseopmerkingen en de feedbackmail zijn dan niet beschikbaar.',
      ],
    },
    {
      title: '7. GEEN GARANTIE',
      body: [
        'Voor zover de wet dat toestaat, wordt de Software geleverd „zoals zij is”, zonder enige uitdrukkelijke of stilzwijgende garantie, met inbegrip van garanties van verkoopbaarheid, geschiktheid voor een bepaald doel en het niet inbreuk maken op rechten.',
        'De Software is niet bedoeld voor toepassingen waarin een storing kan leiden tot overlijden, letsel of schade aan eigendommen of het milieu, en mag daar niet worden gebruikt.',
      ],
    },
    {
      title: '8. AANSPRAKELIJKHEID',
      body: [
        'Voor zover de wet dat toestaat, is Brenquista niet aansprakelijk voor schade die voortvloeit uit het gebruik van de Software of uit het niet kunnen gebruiken ervan, met inbegrip van gegevensverlies, gederfde winst en bedrijfsonderbrekingen.',
        'Dit beperkt niet de aansprakelijkheid voor opzet of grove nalatigheid, voor letsel aan leven, lichaam of gezondheid, of op grond van dwingend productaansprakelijkheidsrecht.',
        'U bent zelf verantwoordelijk voor het regelmatig maken van reservekopieën van uw gegevens en uw configuratie, in het bijzonder van het instellingenbestand en uw notitiebestanden.',
      ],
    },
    {
      title: '9. DUUR EN BEËINDIGING',
      body: [
        'Deze overeenkomst geldt voor onbepaalde tijd. Zij eindigt automatisch en zonder opzegging wanneer u een van haar bepalingen schendt; u moet het gebruik van de Software dan staken en alle kopieën ervan verwijderen.',
      ],
    },
    {
      title: '10. TOEPASSELIJK RECHT EN BEVOEGDE RECHTER',
      body: [
        'Op deze overeenkomst is het recht van de Bondsrepubliek Duitsland van toepassing, met uitsluiting van het Weens Koopverdrag.',
        'Voor zover de wet dat toestaat, is de rechter in Hamburg, Duitsland, bevoegd voor alle geschillen die uit deze overeenkomst voortvloeien.',
        'Indien een bepaling van deze overeenkomst ongeldig is of wordt, blijft de geldigheid van de overige bepalingen onverlet. De ongeldige bepaling wordt vervangen door de geldige bepaling die het doel ervan het dichtst benadert.',
      ],
    },
  ],
  rights: '© 2016 Brenquista. Alle rechten voorbehouden.',
};
