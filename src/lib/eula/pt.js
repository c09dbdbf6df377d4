export const eulaPt = {
  intro: [
    'Brenquista, Hafenstraße 12, 20459 Hamburgo, Alemanha — https://brenquista.de',
    'Leia atentamente este Contrato de Licença de Utilizador Final antes de instalar o Velmorant Dashboard. Ao instalar ou utilizar o programa, aceita este contrato. Se não o aceitar, não instale nem utilize o programa.',
  ],
  sections: [
    {
      title: '1. OBJETO',
      body: [
        'Este contrato abrange o programa Velmorant Dashboard, os seus ficheiros de configuração e a sua documentação, incluindo o manual do utilizador (em conjunto, o «Software»).',
        'O Software é disponibilizado como transferência gratuita. A sua obtenção não confere direito a entrega, suporte, manutenção ou atualizações.',
      ],
    },
    {
      title: '2. CONCESSÃO DE LICENÇA',
      body: [
        'A Brenquista concede-lhe o direito não exclusivo, mundial, perpétuo e gratuito de instalar e utilizar o Software em qualquer número de dispositivos, para fins privados e comerciais.',
        'O Software é licenciado, não vendido. A titularidade, os direitos de autor e todos os outros direitos sobre o Software permanecem com a Brenquista.',
      ],
    },
    {
      title: '3. REDISTRIBUIÇÃO',
      body: [
        'Pode transmitir o Software a terceiros, desde que permaneça inalterado e completo, seja transmitido gratuitamente e acompanhado deste contrato.',
        'Vender o Software, integrá-lo num produto ou serviço pago ou distribuí-lo com outro nome ou marca requer o consentimento prévio e por escrito da Brenquista.',
      ],
    },
    {
      title: '4. RESTRIÇÕES',
      body: [
        'Não pode modificar, traduzir, descompilar, desmontar nem aplicar de outro modo engenharia inversa ao Software, exceto quando e na medida em que a lei o permita expressamente apesar desta restrição.',
        'Não pode remover nem alterar avisos de direitos de autor, marcas ou outros avisos de propriedade no Software ou na sua documentação.',
      ],
    },
    {
      title: '5. COMPONENTES DE TERCEIROS',
      body: [
        'O Software contém componentes de outros fabricantes sujeitos às suas próprias licenças de código aberto, enumerados em Credits no painel Acerca de. Para esses componentes aplicam-se as suas próprias licenças, que prevalecem sobre este contrato.',
      ],
    },
    {
      title: '6. LIGAÇÃO À REDE',
      body: [
        'O Software só contacta servidores da Brenquista em três casos: procura uma nova versão no arranque e quando o pede com o botão de atualização; carrega as notas de versão quando abre a janela de novidades; e envia um e-mail de comentários quando o envia a partir do painel Comentários. Esse e-mail contém o que escreveu e uma cópia das suas definições sem nenhum token de acesso.',
        'Nada mais é transmitido à Brenquista: nem dados de utilização, nem a identidade da máquina, nem conteúdos da sua parede. Todas as outras ligações vão para os endereços que o próprio utilizador configura, como páginas web, feeds, streams, o serviço meteorológico e um servidor de IA opcional.',
        'Pode bloquear o domínio da Brenquista na sua rede. O Software continua totalmente utilizável; apenas a procura de atualizações, as notas de versão online e o e-mail de comentários deixam de estar disponíveis.',
      ],
    },
    {
      title: '7. AUSÊNCIA DE GARANTIA',
      body: [
        'Na medida permitida por lei, o Software é fornecido «tal como está», sem garantia de qualquer tipo, expressa ou implícita, incluindo as garantias de comercialização, adequação a um fim específico e não violação.',
        'O Software não se destina a utilizações em que uma falha possa causar morte, lesões pessoais ou danos materiais ou ambientais, e não deve ser utilizado nelas.',
      ],
    },
    {
      title: '8. RESPONSABILIDADE',
      body: [
        'Na medida permitida por lei, a Brenquista não é responsável por danos resultantes da utilização do Software ou da impossibilidade de o utilizar, incluindo perda de dados, lucros cessantes e interrupções de atividade.',
        'Isto não limita a responsabilidade por dolo ou negligência grave, por danos à vida, à integridade física ou à saúde, nem a decorrente da legislação imperativa sobre responsabilidade por produtos.',
        'É responsável por fazer regularmente cópias de segurança dos seus dados e da sua configuração, em particular do ficheiro de definições e dos seus ficheiros de notas.',
      ],
    },
    {
      title: '9. VIGÊNCIA E CESSAÇÃO',
      body: [
        'Este contrato vigora por tempo indeterminado. Cessa automaticamente, sem aviso, se violar qualquer das suas cláusulas; nesse caso deve deixar de utilizar o Software e eliminar todas as suas cópias.',
      ],
    },
    {
      title: '10. LEI APLICÁVEL E FORO',
      body: [
        'Este contrato rege-se pelo direito da República Federal da Alemanha, com exclusão da Convenção das Nações Unidas sobre Contratos de Compra e Venda Internacional de Mercadorias.',
        'Quando a lei o permitir, o foro competente para todos os litígios decorrentes deste contrato é Hamburgo, Alemanha.',
        'Se alguma disposição deste contrato for ou vier a ser inválida, a validade das restantes disposições não é afetada. A disposição inválida é substituída pela disposição válida que mais se aproxime da sua finalidade.',
      ],
    },
  ],
  rights: '© 2016 Brenquista. Todos os direitos reservados.',
};
