export const eulaEn = {
  intro: [
    'Brenquista, Hafenstraße 12, 20459 Hamburg, Germany — https://brenquista.de',
    'Please read this End User Licence Agreement carefully before you install Velmorant Dashboard. By installing or using the program you accept this agreement. If you do not accept it, do not install or use the program.',
  ],
  sections: [
    {
      title: '1. SUBJECT MATTER',
      body: [
        'This agreement covers the program Velmorant Dashboard, its configuration files and its documentation, including the user manual (together, the "Software").',
        'The Software is offered as a free download. Obtaining it gives no entitlement to delivery, support, maintenance or updates.',
      ],
    },
    {
      title: '2. GRANT OF LICENCE',
      body: [
        'Brenquista grants you a non-exclusive, worldwide, perpetual and free right to install and use the Software on any number of devices, for private and for commercial purposes.',
        'The Software is licensed, not sold. Title, copyright and all other rights in the Software remain with Brenquista.',
      ],
    },
    {
      title: '3. REDISTRIBUTION',
      body: [
        'You may pass the Software on to others, provided that it stays unchanged and complete, that it is passed on free of charge and that this agreement goes with it.',
        'Selling the Software, bundling it with a paid product or service, or distributing it under another name or brand requires the prior written consent of Brenquista.',
      ],
    },
    {
      title: '4. RESTRICTIONS',
      body: [
        'You may not modify, translate, decompile, disassemble or otherwise reverse engineer the Software, except where and as far as the law expressly allows it despite this restriction.',
        'You may not remove or alter copyright notices, trademarks or other notices of ownership in the Software or its documentation.',
      ],
    },
    {
      title: '5. THIRD-PARTY COMPONENTS',
      body: [
        'The Software contains components of other makers that are licensed under their own open-source licences, listed under Credits in the About drawer. For those components their own licences apply and take precedence over this agreement.',
      ],
    },
    {
      title: '6. NETWORK CONNECTION',
      body: [
        'The Software contacts servers of Brenquista only in three cases: it checks for a new version at start and when you ask for it with the update button; it loads the release notes when you open the News dialog; and it sends a feedback mail when you send one from the Feedback drawer. That mail carries what you entered and a copy of your settings with every access token removed.',
        'Nothing else is transmitted to Brenquista: no usage data, no machine identity and no content of your wall. All other connections go to the addresses that you configure yourself, such as web pages, feeds, streams, the weather service and an optional AI server.',
        'You may block the domain of Brenquista in your network. The Software then stays fully usable; only the update check, the online release notes and the feedback mail are unavailable.',
      ],
    },
    {
      title: '7. NO WARRANTY',
      body: [
        'The Software is provided "as is", without warranty of any kind, express or implied, including the warranties of merchantability, fitness for a particular purpose and non-infringement, as far as the law allows.',
        'The Software is not designed for use where its failure could lead to death, personal injury or damage to property or the environment, and must not be used there.',
      ],
    },
    {
      title: '8. LIABILITY',
      body: [
        'As far as the law allows, Brenquista is not liable for any damage arising from the use of the Software or from being unable to use it, including lost data, lost profit and interruptions of operation.',
        'This does not limit liability for intent or gross negligence, for injury to life, body or health, or under mandatory product liability law.',
        'You are responsible for backing up your data and your configuration regularly, in particular the settings file and your notes files.',
      ],
    },
    {
      title: '9. TERM AND TERMINATION',
      body: [
        'This agreement runs for an indefinite period. It ends automatically, without notice, if you breach any of its terms; you must then stop using the Software and delete all copies of it.',
      ],
    },
    {
      title: '10. GOVERNING LAW AND VENUE',
      body: [
        'This agreement is governed by the law of the Federal Republic of Germany, excluding the UN Convention on Contracts for the International Sale of Goods.',
        'Where the law permits, the place of jurisdiction for all disputes arising from this agreement is Hamburg, Germany.',
        'Should any provision of this agreement be or become invalid, the validity of the remaining provisions is not affected. The invalid provision is replaced by the valid provision that comes closest to its purpose.',
      ],
    },
  ],
  rights: '© 2016 Brenquista. All rights reserved.',
};
