export const eulaDe = {
  intro: [
    'Brenquista, Hafenstraße 12, 20459 Hamburg, Deutschland — https://brenquista.de',
    'Bitte lesen Sie diese Endbenutzer-Lizenzvereinbarung sorgfältig, bevor Sie Velmorant Dashboard installieren. Mit der Installation oder Nutzung des Programms nehmen Sie diese Vereinbarung an. Wenn Sie sie nicht annehmen, installieren und nutzen Sie das Programm bitte nicht.',
  ],
  sections: [
    {
      title: '1. GEGENSTAND',
      body: [
        'Diese Vereinbarung gilt für das Programm Velmorant Dashboard, seine Konfigurationsdateien und seine Dokumentation einschließlich des Benutzerhandbuchs (zusammen die „Software“).',
        'Die Software wird als kostenloser Download angeboten. Ihr Bezug begründet keinen Anspruch auf Lieferung, Support, Wartung oder Aktualisierungen.',
      ],
    },
    {
      title: '2. LIZENZERTEILUNG',
      body: [
        'Brenquista räumt Ihnen das nicht ausschließliche, weltweite, zeitlich unbegrenzte und unentgeltliche Recht ein, die Software auf beliebig vielen Geräten zu installieren und zu nutzen, privat wie gewerblich.',
        'Die Software wird lizenziert, nicht verkauft. Eigentum, Urheberrecht und alle sonstigen Rechte an der Software verbleiben bei Brenquista.',
      ],
    },
    {
      title: '3. WEITERGABE',
      body: [
        'Sie dürfen die Software an Dritte weitergeben, sofern sie unverändert und vollständig bleibt, unentgeltlich weitergegeben wird und diese Vereinbarung beiliegt.',
        'Der Verkauf der Software, ihre Bündelung mit einem kostenpflichtigen Produkt oder Dienst oder ihr Vertrieb unter einem anderen Namen oder einer anderen Marke bedürfen der vorherigen schriftlichen Zustimmung von Brenquista.',
      ],
    },
    {
      title: '4. EINSCHRÄNKUNGEN',
      body: [
        'Sie dürfen die Software nicht verändern, übersetzen, dekompilieren, disassemblieren oder auf andere Weise zurückentwickeln, soweit das Gesetz dies nicht trotz dieser Einschränkung ausdrücklich erlaubt.',
        'Sie dürfen Urheberrechtsvermerke, Marken und andere Eigentumshinweise in der Software oder ihrer Dokumentation weder entfernen noch verändern.',
      ],
    },
    {
      title: '5. KOMPONENTEN VON DRITTANBIETERN',
      body: [
        'Die Software enthält Komponenten anderer Hersteller, die unter ihren eigenen Open-Source-Lizenzen stehen; sie sind unter „Credits“ im Über-Fenster aufgeführt. Für diese Komponenten gelten ihre eigenen Lizenzen, die dieser Vereinbarung vorgehen.',
      ],
    },
    {
      title: '6. NETZWERKVERBINDUNG',
      body: [
        'Die Software verbindet sich nur in drei Fällen mit Servern von Brenquista: Sie sucht beim Start und auf Ihren Wunsch über die Update-Schaltfläche nach einer neuen Version; sie lädt die Versionshinweise, wenn Sie den Neuigkeiten-Dialog öffnen; und sie sendet eine Feedback-Mail, wenn Sie eine aus dem Feedback-Fenster abschicken. Diese Mail enthält Ihre Eingaben und eine Kopie Ihrer Einstellungen, aus der alle Zugangs-Token entfernt sind.',
        'Darüber hinaus wird nichts an Brenquista übertragen: keine Nutzungsdaten, keine Gerätekennung und keine Inhalte Ihrer Wand. Alle anderen Verbindungen gehen an Adressen, die Sie selbst einrichten, etwa Webseiten, Feeds, Streams, den Wetterdienst und einen optionalen KI-Server.',
        'Sie können die Domain von Brenquista in Ihrem Netzwerk sperren. Die Software bleibt dann voll nutzbar; nur die Update-Prüfung, die Online-Versionshinweise und die Feedback-Mail stehen nicht zur Verfügung.',
      ],
    },
    {
      title: '7. KEINE GEWÄHRLEISTUNG',
      body: [
        'Die Software wird, soweit gesetzlich zulässig, „wie besehen“ und ohne jede ausdrückliche oder stillschweigende Gewährleistung bereitgestellt, einschließlich der Gewährleistung der Marktgängigkeit, der Eignung für einen bestimmten Zweck und der Nichtverletzung von Rechten Dritter.',
        'Die Software ist nicht für Einsatzbereiche bestimmt, in denen ihr Ausfall zu Tod, Körperverletzung oder Sach- oder Umweltschäden führen kann, und darf dort nicht eingesetzt werden.',
      ],
    },
    {
      title: '8. HAFTUNG',
      body: [
        'Soweit gesetzlich zulässig, haftet Brenquista nicht für Schäden, die aus der Nutzung der Software oder der Unmöglichkeit ihrer Nutzung entstehen, einschließlich Datenverlust, entgangenem Gewinn und Betriebsunterbrechungen.',
        'Unberührt bleibt die Haftung für Vorsatz und grobe Fahrlässigkeit, für die Verletzung von Leben, Körper oder Gesundheit sowie nach dem zwingenden Produkthaftungsrecht.',
        'Sie sind dafür verantwortlich, Ihre Daten und Ihre Konfiguration regelmäßig zu sichern, insbesondere die Einstellungsdatei und Ihre Notizdateien.',
      ],
    },
    {
      title: '9. LAUFZEIT UND BEENDIGUNG',
      body: [
        'Diese Vereinbarung gilt auf unbestimmte Zeit. Sie endet automatisch und ohne Kündigung, wenn Sie gegen eine ihrer Bestimmungen verstoßen; Sie müssen die Nutzung der Software dann einstellen und alle Kopien löschen.',
      ],
    },
    {
      title: '10. ANWENDBARES RECHT UND GERICHTSSTAND',
      body: [
        'Für diese Vereinbarung gilt das Recht der Bundesrepublik Deutschland unter Ausschluss des UN-Kaufrechts.',
        'Soweit gesetzlich zulässig, ist Gerichtsstand für alle Streitigkeiten aus dieser Vereinbarung Hamburg, Deutschland.',
        'Sollte eine Bestimmung dieser Vereinbarung unwirksam sein oder werden, bleibt die Wirksamkeit der übrigen Bestimmungen unberührt. An die Stelle der unwirksamen Bestimmung tritt die wirksame Bestimmung, die ihrem Zweck am nächsten kommt.',
      ],
    },
  ],
  rights: '© 2016 Brenquista. Alle Rechte vorbehalten.',
};
