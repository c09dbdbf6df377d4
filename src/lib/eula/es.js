export const eulaEs = {
  intro: [
    'Brenquista, Hafenstraße 12, 20459 Hamburgo, Alemania — https://brenquista.de',
    'Lea atentamente este Contrato de Licencia de Usuario Final antes de instalar Velmorant Dashboard. Al instalar o usar el programa, usted acepta este contrato. Si no lo acepta, no instale ni use el programa.',
  ],
  sections: [
    {
      title: '1. OBJETO',
      body: [
        'Este contrato abarca el programa Velmorant Dashboard, sus archivos de configuración y su documentación, incluido el manual de usuario (en conjunto, el «Software»).',
        'El Software se ofrece como descarga gratuita. Obtenerlo no da derecho a entrega, soporte, mantenimiento ni actualizaciones.',
      ],
    },
    {
      title: '2. CONCESIÓN DE LICENCIA',
      body: [
        'Brenquista le concede un derecho no exclusivo, mundial, perpetuo y gratuito a instalar y usar el Software en cualquier número de dispositivos, con fines privados o comerciales.',
        'El Software se licencia, no se vende. La titularidad, los derechos de autor y todos los demás derechos sobre el Software siguen perteneciendo a Brenquista.',
      ],
    },
    {
      title: '3. REDISTRIBUCIÓN',
      body: [
        'Puede entregar el Software a terceros siempre que permanezca sin modificar y completo, que se entregue de forma gratuita y que vaya acompañado de este contrato.',
        'Vender el Software, incluirlo en un producto o servicio de pago o distribuirlo con otro nombre o marca requiere el consentimiento previo y por escrito de Brenquista.',
      ],
    },
    {
      title: '4. RESTRICCIONES',
      body: [
        'No puede modificar, traducir, descompilar, desensamblar ni aplicar ingeniería inversa de otro modo al Software, salvo cuando y en la medida en que la ley lo permita expresamente pese a esta restricción.',
        'No puede eliminar ni alterar avisos de derechos de autor, marcas u otros avisos de propiedad del Software o de su documentación.',
      ],
    },
    {
      title: '5. COMPONENTES DE TERCEROS',
      body: [
        'El Software contiene componentes de otros fabricantes sujetos a sus propias licencias de código abierto, enumerados en Credits dentro del panel Acerca de. Para esos componentes rigen sus propias licencias, que prevalecen sobre este contrato.',
      ],
    },
    {
      title: '6. CONEXIÓN DE RED',
      body: [
        'El Software solo se conecta con servidores de Brenquista en tres casos: busca una versión nueva al arrancar y cuando usted lo pide con el botón de actualización; carga las notas de la versión cuando abre el diálogo de novedades; y envía un correo de comentarios cuando usted lo envía desde el panel de comentarios. Ese correo contiene lo que usted escribió y una copia de su configuración sin ningún token de acceso.',
        'No se transmite nada más a Brenquista: ni datos de uso, ni la identidad del equipo, ni contenidos de su pared. Todas las demás conexiones van a las direcciones que usted mismo configura, como páginas web, feeds, streams, el servicio meteorológico y un servidor de IA opcional.',
        'Puede bloquear el dominio de Brenquista en su red. El Software sigue siendo plenamente utilizable; solo dejan de estar disponibles la búsqueda de actualizaciones, las notas de la versión en línea y el correo de comentarios.',
      ],
    },
    {
      title: '7. AUSENCIA DE GARANTÍA',
      body: [
        'En la medida en que lo permita la ley, el Software se proporciona «tal cual», sin garantía de ningún tipo, expresa o implícita, incluidas las garantías de comerciabilidad, idoneidad para un fin determinado y no infracción.',
        'El Software no está concebido para usos en los que un fallo pueda causar la muerte, lesiones personales o daños materiales o medioambientales, y no debe utilizarse en ellos.',
      ],
    },
    {
      title: '8. RESPONSABILIDAD',
      body: [
        'En la medida en que lo permita la ley, Brenquista no responde de los daños derivados del uso del Software o de la imposibilidad de usarlo, incluidas la pérdida de datos, el lucro cesante y las interrupciones de la actividad.',
        'Esto no limita la responsabilidad por dolo o negligencia grave, por daños a la vida, la integridad física o la salud, ni la derivada de la legislación imperativa sobre responsabilidad por productos.',
        'Usted es responsable de hacer copias de seguridad periódicas de sus datos y de su configuración, en particular del archivo de configuración y de sus archivos de notas.',
      ],
    },
    {
      title: '9. DURACIÓN Y TERMINACIÓN',
      body: [
        'Este contrato tiene una duración indefinida. Termina automáticamente, sin aviso, si usted incumple cualquiera de sus condiciones; en ese caso debe dejar de usar el Software y eliminar todas sus copias.',
      ],
    },
    {
      title: '10. LEY APLICABLE Y FUERO',
      body: [
        'Este contrato se rige por el derecho de la República Federal de Alemania, con exclusión de la Convención de las Naciones Unidas sobre los Contratos de Compraventa Internacional de Mercaderías.',
        'Cuando la ley lo permita, el fuero para todas las controversias derivadas de este contrato es Hamburgo, Alemania.',
        'Si alguna disposición de este contrato fuera o llegara a ser inválida, ello no afectará a la validez de las demás. La disposición inválida se sustituirá por la disposición válida que más se acerque a su finalidad.',
      ],
    },
  ],
  rights: '© 2016 Brenquista. Todos los derechos reservados.',
};
