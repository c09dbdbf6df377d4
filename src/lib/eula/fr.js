export const eulaFr = {
  intro: [
    'Brenquista, Hafenstraße 12, 20459 Hambourg, Allemagne — https://brenquista.de',
    'Veuillez lire attentivement ce contrat de licence utilisateur final avant d’installer Velmorant Dashboard. En installant ou en utilisant le programme, vous acceptez ce contrat. Si vous ne l’acceptez pas, n’installez pas et n’utilisez pas le programme.',
  ],
  sections: [
    {
      title: '1. OBJET',
      body: [
        'Ce contrat couvre le programme Velmorant Dashboard, ses fichiers de configuration et sa documentation, y compris le manuel d’utilisation (ensemble, le « Logiciel »).',
        'Le Logiciel est proposé en téléchargement gratuit. Son obtention ne donne droit à aucune livraison, assistance, maintenance ni mise à jour.',
      ],
    },
    {
      title: '2. OCTROI DE LICENCE',
      body: [
        'Brenquista vous accorde le droit non exclusif, mondial, perpétuel et gratuit d’installer et d’utiliser le Logiciel sur un nombre quelconque d’appareils, à des fins privées comme commerciales.',
        'Le Logiciel est concédé sous licence, non vendu. La propriété, le droit d’auteur et tous les autres droits sur le Logiciel restent à Brenquista.',
      ],
    },
    {
      title: '3. REDISTRIBUTION',
      body: [
        'Vous pouvez transmettre le Logiciel à des tiers, à condition qu’il reste inchangé et complet, qu’il soit transmis gratuitement et accompagné de ce contrat.',
        'La vente du Logiciel, son intégration à un produit ou service payant ou sa distribution sous un autre nom ou une autre marque requièrent l’accord écrit préalable de Brenquista.',
      ],
    },
    {
      title: '4. RESTRICTIONS',
      body: [
        'Vous ne pouvez pas modifier, traduire, décompiler, désassembler ni rétro-concevoir le Logiciel de quelque autre manière, sauf lorsque et dans la mesure où la loi l’autorise expressément malgré cette restriction.',
        'Vous ne pouvez pas supprimer ni modifier les mentions de droit d’auteur, les marques ou les autres mentions de propriété du Logiciel ou de sa documentation.',
      ],
    },
    {
      title: '5. COMPOSANTS TIERS',
      body: [
        'Le Logiciel contient des composants d’autres éditeurs placés sous leurs propres licences libres, énumérés sous Credits dans le panneau À propos. Pour ces composants, leurs propres licences s’appliquent et prévalent sur ce contrat.',
      ],
    },
    {
      title: '6. CONNEXION RÉSEAU',
      body: [
        'Le Logiciel ne contacte les serveurs de Brenquista que dans trois cas : il recherche une nouvelle version au démarrage et lorsque vous le demandez avec le bouton de mise à jour ; il charge les notes de version lorsque vous ouvrez la fenêtre des nouveautés ; et il envoie un e-mail de commentaires lorsque vous en envoyez un depuis le panneau Commentaires. Cet e-mail contient ce que vous avez saisi et une copie de vos réglages dont tous les jetons d’accès sont retirés.',
        'Rien d’autre n’est transmis à Brenquista : ni données d’utilisation, ni identité de la machine, ni contenu de votre mur. Toutes les autres connexions vont vers les adresses que vous configurez vous-même, comme des pages web, des flux, des streams, le service météo et un serveur d’IA facultatif.',
        'Vous pouvez bloquer le domaine de Brenquista dans votre réseau. Le Logiciel reste alors entièrement utilisable ; seuls la recherche de mises à jour, les notes de version en ligne et l’e-mail de commentaires ne sont plus disponibles.',
      ],
    },
    {
      title: '7. ABSENCE DE GARANTIE',
      body: [
        'Dans la mesure permise par la loi, le Logiciel est fourni « en l’état », sans garantie d’aucune sorte, expresse ou implicite, y compris les garanties de qualité marchande, d’adéquation à un usage particulier et d’absence de contrefaçon.',
        'Le Logiciel n’est pas conçu pour des usages où sa défaillance pourrait entraîner la mort, des blessures ou des dommages matériels ou environnementaux, et ne doit pas y être employé.',
      ],
    },
    {
      title: '8. RESPONSABILITÉ',
      body: [
        'Dans la mesure permise par la loi, Brenquista n’est pas responsable des dommages résultant de l’utilisation du Logiciel ou de l’impossibilité de l’utiliser, y compris la perte de données, le manque à gagner et les interruptions d’activité.',
        'Cela ne limite pas la responsabilité en cas de faute intentionnelle ou de négligence grave, d’atteinte à la vie, au corps ou à la santé, ni celle découlant du droit impératif de la responsabilité du fait des produits.',
        'Il vous appartient de sauvegarder régulièrement vos données et votre configuration, en particulier le fichier de réglages et vos fichiers de notes.',
      ],
    },
    {
      title: '9. DURÉE ET RÉSILIATION',
      body: [
        'Ce contrat est conclu pour une durée indéterminée. Il prend fin automatiquement, sans préavis, si vous enfreignez l’une de ses clauses ; vous devez alors cesser d’utiliser le Logiciel et en supprimer toutes les copies.',
      ],
    },
    {
      title: '10. DROIT APPLICABLE ET FOR',
      body: [
        'Ce contrat est régi par le droit de la République fédérale d’Allemagne, à l’exclusion de la Convention des Nations unies sur les contrats de vente internationale de marchandises.',
        'Lorsque la loi le permet, le tribunal compétent pour tout litige découlant de ce contrat est celui de Hambourg, Allemagne.',
        'Si une disposition de ce contrat est ou devient invalide, la validité des autres dispositions n’en est pas affectée. La disposition invalide est remplacée par la disposition valide la plus proche de son objectif.',
      ],
    },
  ],
  rights: '© 2016 Brenquista. Tous droits réservés.',
};
