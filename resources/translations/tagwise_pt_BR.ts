<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>AccountTest</name>
    <message>
        <source>%1 (error %2)</source>
        <translation>%1 (erro %2)</translation>
    </message>
    <message>
        <source>OK: %1</source>
        <translation>OK: %1</translation>
    </message>
    <message>
        <source>Failed: %1</source>
        <translation>Falhou: %1</translation>
    </message>
    <message>
        <source>The account works.</source>
        <translation>A conta funciona.</translation>
    </message>
    <message>
        <source>The account does not work as typed.</source>
        <translation>A conta não funciona como foi digitada.</translation>
    </message>
    <message>
        <source>Connect to %1:%2, database %3, as %4</source>
        <translation>Conectar a %1:%2, banco de dados %3, como %4</translation>
    </message>
    <message>
        <source>Link</source>
        <translation>Conexão</translation>
    </message>
    <message>
        <source>Link: %1</source>
        <translation>Conexão: %1</translation>
    </message>
    <message>
        <source>Read %1</source>
        <translation>Ler %1</translation>
    </message>
    <message>
        <source>Not available: %1</source>
        <translation>Não disponível: %1</translation>
    </message>
    <message>
        <source>Edits are then found by checking the tables, which costs the server more.</source>
        <translation>As alterações são então encontradas verificando as tabelas, o que custa mais ao servidor.</translation>
    </message>
    <message>
        <source>Read %1 (optional)</source>
        <translation>Ler %1 (opcional)</translation>
    </message>
    <message>
        <source>Look up Mantis user &quot;%1&quot;</source>
        <translation>Procurar o usuário do Mantis &quot;%1&quot;</translation>
    </message>
    <message>
        <source>No Mantis user named &quot;%1&quot;</source>
        <translation>Nenhum usuário do Mantis chamado &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Mantis user &quot;%1&quot;: no open bug with tags</source>
        <translation>Usuário do Mantis &quot;%1&quot;: nenhum bug aberto com tags</translation>
    </message>
    <message>
        <source>Mantis user &quot;%1&quot;: 1 open bug with tags</source>
        <translation>Usuário do Mantis &quot;%1&quot;: 1 bug aberto com tags</translation>
    </message>
    <message>
        <source>Mantis user &quot;%1&quot;: %2 open bugs with tags</source>
        <translation>Usuário do Mantis &quot;%1&quot;: %2 bugs abertos com tags</translation>
    </message>
    <message>
        <source>The account works, but no Mantis user has that name: the scans would find nothing.</source>
        <translation>A conta funciona, mas nenhum usuário do Mantis tem esse nome: as varreduras não encontrariam nada.</translation>
    </message>
</context>
<context>
    <name>Config</name>
    <message>
        <source>Could not find config file!</source>
        <translation>Arquivo de configuração não encontrado!</translation>
    </message>
    <message>
        <source>Could not open config file!</source>
        <translation>Não foi possível abrir o arquivo de configuração!</translation>
    </message>
    <message>
        <source>none</source>
        <translation>nenhum</translation>
    </message>
    <message>
        <source>Could not protect the database password!
Key file: %1
Reason: %2.</source>
        <translation>Não foi possível proteger a senha do banco de dados!
Arquivo da chave: %1
Motivo: %2.</translation>
    </message>
    <message>
        <source>Could not write config file!</source>
        <translation>Não foi possível gravar o arquivo de configuração!</translation>
    </message>
</context>
<context>
    <name>DatabaseError</name>
    <message>
        <source>&apos;&apos; is not a valid integer value</source>
        <translation>&apos;&apos; não é um valor inteiro válido</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>&apos;%1&apos; não é um valor inteiro válido</translation>
    </message>
    <message>
        <source>Database connection component is not assigned</source>
        <translation>Nenhuma conexão com o banco de dados atribuída</translation>
    </message>
    <message>
        <source>TLS is required, but the server does not offer TLS</source>
        <translation>TLS é exigido, mas o servidor não oferece TLS</translation>
    </message>
    <message>
        <source>it is made out to another host name</source>
        <translation>ele foi emitido para outro nome de host</translation>
    </message>
    <message>
        <source>TLS verification failed: the server&apos;s certificate is not trusted for this host (%1)</source>
        <translation>Falha na verificação TLS: o certificado do servidor não é confiável para este host (%1)</translation>
    </message>
    <message>
        <source>TLS handshake with the server failed (%1)</source>
        <translation>Falha no handshake TLS com o servidor (%1)</translation>
    </message>
    <message>
        <source>Requested database driver is not found</source>
        <translation>O driver de banco de dados solicitado não foi encontrado</translation>
    </message>
    <message>
        <source>TLS verification failed: the CA file &quot;%1&quot; cannot be read</source>
        <translation>Falha na verificação TLS: o arquivo de CA &quot;%1&quot; não pode ser lido</translation>
    </message>
    <message>
        <source>Out of memory while connecting</source>
        <translation>Memória esgotada ao conectar</translation>
    </message>
    <message>
        <source>The client library cannot restrict the login methods</source>
        <translation>A biblioteca cliente não consegue restringir os métodos de login</translation>
    </message>
    <message>
        <source>Query execution was interrupted</source>
        <translation>A execução da consulta foi interrompida</translation>
    </message>
    <message>
        <source>Not connected</source>
        <translation>Não conectado</translation>
    </message>
    <message>
        <source>Lost connection to server during query</source>
        <translation>Conexão com o servidor perdida durante a consulta</translation>
    </message>
    <message>
        <source>Can not open a Resultset</source>
        <translation>Não é possível abrir um conjunto de resultados</translation>
    </message>
    <message>
        <source>List index out of bounds (%1)</source>
        <translation>Índice da lista fora dos limites (%1)</translation>
    </message>
    <message>
        <source>Field &apos;%1&apos; not found</source>
        <translation>Campo &apos;%1&apos; não encontrado</translation>
    </message>
</context>
<context>
    <name>ErrorDisplay</name>
    <message>
        <source>Unexpected error</source>
        <translation>Erro inesperado</translation>
    </message>
</context>
<context>
    <name>FolderInstance</name>
    <message>
        <source>process %1 on %2</source>
        <translation>processo %1 em %2</translation>
    </message>
    <message>
        <source>no permission to create %1</source>
        <translation>sem permissão para criar %1</translation>
    </message>
    <message>
        <source>%1 cannot be created</source>
        <translation>%1 não pode ser criado</translation>
    </message>
    <message>
        <source>%1 cannot be made: %2</source>
        <translation>%1 não pode ser criado: %2</translation>
    </message>
</context>
<context>
    <name>LinkSecurity</name>
    <message>
        <source>Encrypted (%1)</source>
        <translation>Criptografada (%1)</translation>
    </message>
    <message>
        <source>Not encrypted: local Unix socket</source>
        <translation>Não criptografada: socket Unix local</translation>
    </message>
    <message>
        <source>Not encrypted</source>
        <translation>Não criptografada</translation>
    </message>
</context>
<context>
    <name>PasswordProtection</name>
    <message>
        <source>the key cannot be read (%1)</source>
        <translation>a chave não pode ser lida (%1)</translation>
    </message>
    <message>
        <source>the key is damaged: it is not a plain file</source>
        <translation>a chave está danificada: não é um arquivo comum</translation>
    </message>
    <message>
        <source>the key is damaged: it holds %1 bytes instead of %2</source>
        <translation>a chave está danificada: contém %1 bytes em vez de %2</translation>
    </message>
    <message>
        <source>the key cannot be read whole</source>
        <translation>a chave não pode ser lida por inteiro</translation>
    </message>
    <message>
        <source>there is no home folder (%1 does not exist)</source>
        <translation>não há pasta pessoal (%1 não existe)</translation>
    </message>
    <message>
        <source>the folder %1 is not writable (%2)</source>
        <translation>a pasta %1 não permite gravação (%2)</translation>
    </message>
    <message>
        <source>there is no home folder to keep it in</source>
        <translation>não há pasta pessoal onde guardá-la</translation>
    </message>
    <message>
        <source>the encryption library could not start</source>
        <translation>a biblioteca de criptografia não pôde ser iniciada</translation>
    </message>
    <message>
        <source>there is no key yet</source>
        <translation>ainda não há chave</translation>
    </message>
    <message>
        <source>the desktop&apos;s keyring has not answered yet</source>
        <translation>o chaveiro da área de trabalho ainda não respondeu</translation>
    </message>
    <message>
        <source>the encryption failed</source>
        <translation>a criptografia falhou</translation>
    </message>
</context>
<context>
    <name>ProgramSettings</name>
    <message>
        <source>Could not open settings file!</source>
        <translation>Não foi possível abrir o arquivo de configurações!</translation>
    </message>
    <message>
        <source>Could not write settings file!</source>
        <translation>Não foi possível gravar o arquivo de configurações!</translation>
    </message>
    <message>
        <source>&quot;%1&quot; %2: the link to the database must be encrypted and the server&apos;s certificate checked until the settings are saved again in the Config dialog.</source>
        <translation>&quot;%1&quot; %2: a conexão com o banco de dados precisa ser criptografada e o certificado do servidor verificado até que as configurações sejam salvas novamente na janela de configuração.</translation>
    </message>
    <message>
        <source>cannot be read</source>
        <translation>não pode ser lido</translation>
    </message>
    <message>
        <source>holds a line that is not a setting</source>
        <translation>contém uma linha que não é uma configuração</translation>
    </message>
    <message>
        <source>has no version line</source>
        <translation>não tem linha de versão</translation>
    </message>
    <message>
        <source>names a link mode this version does not know (&quot;%1&quot;)</source>
        <translation>indica um modo de conexão que esta versão não conhece (&quot;%1&quot;)</translation>
    </message>
    <message>
        <source>Could not protect the API token!
Key file: %1
Reason: %2.</source>
        <translation>Não foi possível proteger o token da API!
Arquivo de chave: %1
Motivo: %2.</translation>
    </message>
</context>
<context>
    <name>ProgramStatus</name>
    <message>
        <source>Starting</source>
        <translation>Iniciando</translation>
    </message>
    <message>
        <source>Waiting for the desktop&apos;s keyring</source>
        <translation>Aguardando o chaveiro da área de trabalho</translation>
    </message>
    <message>
        <source>Waiting for the configuration</source>
        <translation>Aguardando a configuração</translation>
    </message>
    <message>
        <source>Could not connect to the tracker (%1)</source>
        <translation>Não foi possível conectar ao rastreador (%1)</translation>
    </message>
    <message>
        <source>Connecting to the tracker</source>
        <translation>Conectando ao rastreador</translation>
    </message>
    <message>
        <source>Connected; the first scan comes at %1</source>
        <translation>Conectado; a primeira varredura será às %1</translation>
    </message>
    <message>
        <source>Scanning the tracker</source>
        <translation>Varrendo o rastreador</translation>
    </message>
    <message>
        <source>Last scan at %1: nothing new</source>
        <translation>Última varredura às %1: nada de novo</translation>
    </message>
    <message>
        <source>Last scan at %1: 1 new recommendation</source>
        <translation>Última varredura às %1: 1 nova recomendação</translation>
    </message>
    <message>
        <source>Last scan at %1: %2 new recommendations</source>
        <translation>Última varredura às %1: %2 novas recomendações</translation>
    </message>
    <message>
        <source>No Mantis user named &quot;%1&quot;: Options sets the user name</source>
        <translation>Nenhum usuário do Mantis chamado &quot;%1&quot;: o nome do usuário é definido em Opções</translation>
    </message>
    <message>
        <source>The tracker cannot be read (%1); trying again in a minute</source>
        <translation>Não é possível ler o rastreador (%1); nova tentativa em um minuto</translation>
    </message>
    <message>
        <source>The tracker cannot be read (%1); trying again in %2 minutes</source>
        <translation>Não é possível ler o rastreador (%1); nova tentativa em %2 minutos</translation>
    </message>
</context>
<context>
    <name>RecommendationListMenu</name>
    <message>
        <source>Write to %1</source>
        <translation>Escrever para %1</translation>
    </message>
    <message>
        <source>No program could open %1</source>
        <translation>Nenhum programa conseguiu abrir %1</translation>
    </message>
    <message>
        <source>&amp;Open bug %1</source>
        <translation>&amp;Abrir bug %1</translation>
    </message>
    <message>
        <source>Open &amp;your bug %1</source>
        <translation>Abrir &amp;seu bug %1</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copiar</translation>
    </message>
    <message>
        <source>Copy &amp;link</source>
        <translation>Copiar &amp;link</translation>
    </message>
    <message>
        <source>No web address of the tracker is set. Enter it in Options, under &quot;Tracker Web Pages&quot;, to open bugs from here.</source>
        <translation>Nenhum endereço web do rastreador está definido. Informe-o em Opções, em &quot;Páginas web do rastreador&quot;, para abrir bugs daqui.</translation>
    </message>
    <message>
        <source>Mark as &amp;done</source>
        <translation>Marcar como &amp;concluído</translation>
    </message>
    <message>
        <source>&amp;Hide done rows</source>
        <translation>&amp;Ocultar concluídos</translation>
    </message>
    <message>
        <source>Mark as &amp;not done</source>
        <translation>Marcar como &amp;não concluído</translation>
    </message>
</context>
<context>
    <name>RecommendationListModel</name>
    <message>
        <source>also assigned to you</source>
        <translation>também atribuído a você</translation>
    </message>
    <message>
        <source>Shared tags: %1</source>
        <translation>Tags em comum: %1</translation>
    </message>
</context>
<context>
    <name>RecommendationNotifier</name>
    <message>
        <source>Bug %1 resembles your bug %2 (%3)</source>
        <translation>Bug %1 se parece com seu bug %2 (%3)</translation>
    </message>
    <message>
        <source>Bug %1 is %2 similar to your bug %3. Be in touch with %4.</source>
        <translation>O bug %1 é %2 similar ao seu bug %3. Fale com %4.</translation>
    </message>
    <message>
        <source>Open bug</source>
        <translation>Abrir bug</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Mostrar</translation>
    </message>
    <message numerus="yes">
        <source>%n more similar bugs</source>
        <translation>
            <numerusform>mais %n bug similar</numerusform>
            <numerusform>mais %n bugs similares</numerusform>
        </translation>
    </message>
    <message>
        <source>Open the list of recommendations to see them all.</source>
        <translation>Abra a lista de recomendações para ver todas.</translation>
    </message>
    <message>
        <source>Show list</source>
        <translation>Mostrar lista</translation>
    </message>
    <message>
        <source>Bug %1 is %2 similar to your bug %3, also assigned to you.</source>
        <translation>O bug %1 é %2 similar ao seu bug %3, também atribuído a você.</translation>
    </message>
</context>
<context>
    <name>RestChecks</name>
    <message>
        <source>Could not reach the tracker: %1.</source>
        <translation>Não foi possível alcançar o tracker: %1.</translation>
    </message>
    <message>
        <source>The tracker refused the API token (HTTP 401).</source>
        <translation>O tracker recusou o token da API (HTTP 401).</translation>
    </message>
    <message>
        <source>The tracker does not let the token&apos;s user see this (HTTP 403).</source>
        <translation>O tracker não deixa o usuário do token ver isto (HTTP 403).</translation>
    </message>
    <message>
        <source>The tracker&apos;s web address redirects elsewhere (HTTP %1): enter the address it redirects to.</source>
        <translation>O endereço web do tracker redireciona para outro lugar (HTTP %1): digite o endereço para o qual ele redireciona.</translation>
    </message>
    <message>
        <source>The tracker&apos;s web address has no MantisBT REST API (HTTP 404).</source>
        <translation>O endereço web do tracker não tem uma API REST do MantisBT (HTTP 404).</translation>
    </message>
    <message>
        <source>The tracker&apos;s REST API answered HTTP %1.</source>
        <translation>A API REST do tracker respondeu HTTP %1.</translation>
    </message>
    <message>
        <source>The tracker&apos;s web address does not answer as a MantisBT REST API.</source>
        <translation>O endereço web do tracker não responde como uma API REST do MantisBT.</translation>
    </message>
    <message>
        <source>The tracker took the token for its anonymous account (%1): the token is not valid.</source>
        <translation>O tracker tomou o token pela sua conta anônima (%1): o token não é válido.</translation>
    </message>
</context>
<context>
    <name>RestTrackerCopy</name>
    <message>
        <source>The tracker no longer takes the API token: it answered as the account &quot;%1&quot;.</source>
        <translation>O tracker não aceita mais o token da API: respondeu como a conta &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>The tracker&apos;s list of issues could not be read: %1.</source>
        <translation>Não foi possível ler a lista de bugs do tracker: %1.</translation>
    </message>
</context>
<context>
    <name>RestTrackerSource</name>
    <message>
        <source>No tracker web address is set for the API token.</source>
        <translation>Nenhum endereço web do tracker foi definido para o token da API.</translation>
    </message>
    <message>
        <source>No API token is stored (or it cannot be read).</source>
        <translation>Nenhum token da API está guardado (ou ele não pode ser lido).</translation>
    </message>
    <message>
        <source>reading the tracker: %1 of about %2 bugs</source>
        <translation>lendo o tracker: %1 de cerca de %2 bugs</translation>
    </message>
    <message>
        <source>The tracker&apos;s REST API is not set up.</source>
        <translation>A API REST do tracker não está configurada.</translation>
    </message>
    <message>
        <source>the tracker is slow to answer: looks every %1 minutes</source>
        <translation>o tracker demora a responder: verifica a cada %1 minutos</translation>
    </message>
</context>
<context>
    <name>ScanIndex</name>
    <message>
        <source>Invalid bug id &apos;%1&apos;</source>
        <translation>ID de bug inválido &apos;%1&apos;</translation>
    </message>
</context>
<context>
    <name>ScanTick</name>
    <message>
        <source>another program keeps it locked</source>
        <translation>outro programa o mantém bloqueado</translation>
    </message>
    <message>
        <source>Could not read the recommendation log &quot;%1&quot; in the last %2 scans: %3.
No recommendation is shown until it can be read.</source>
        <translation>Não foi possível ler o registro de recomendações &quot;%1&quot; nas últimas %2 verificações: %3.
Nenhuma recomendação será mostrada até que ele possa ser lido.</translation>
    </message>
    <message>
        <source>Could not write to the recommendation log &quot;%1&quot;: %2.
Recommendations are still shown, each once while the program runs, but not logged until the log can be written again.</source>
        <translation>Não foi possível gravar no registro de recomendações &quot;%1&quot;: %2.
As recomendações continuam sendo mostradas, cada uma uma vez enquanto o programa estiver em execução, mas não são registradas até que o registro possa ser gravado de novo.</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Tagwise Menu</source>
        <translation>Menu do Tagwise</translation>
    </message>
    <message>
        <source>View Recommended Bugs</source>
        <translation>Ver bugs recomendados</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ver</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>&amp;Opções</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Sair</translation>
    </message>
    <message>
        <source>Your Bug</source>
        <translation>Seu bug</translation>
    </message>
    <message>
        <source>Bug Recomm</source>
        <translation>Bug recom.</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Usuário</translation>
    </message>
    <message>
        <source>E-Mail</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>Configuration was not completed!</source>
        <translation>A configuração não foi concluída!</translation>
    </message>
    <message>
        <source>Application will be finished!</source>
        <translation>O programa será encerrado!</translation>
    </message>
    <message>
        <source>Connection error!</source>
        <translation>Erro de conexão!</translation>
    </message>
    <message>
        <source>Recommended bugs</source>
        <translation>Bugs recomendados</translation>
    </message>
    <message>
        <source>&amp;Filter:</source>
        <translation>&amp;Filtro:</translation>
    </message>
    <message>
        <source>Words the rows hold</source>
        <translation>Palavras das linhas</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filtro</translation>
    </message>
    <message>
        <source>&amp;Hide done</source>
        <translation>Ocultar c&amp;oncluídos</translation>
    </message>
    <message>
        <source>Could not write the done marks!</source>
        <translation>Não foi possível gravar as marcas de concluído!</translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>Resumo</translation>
    </message>
    <message>
        <source>View Recommended Bugs (waiting for the desktop&apos;s keyring)</source>
        <translation>Ver bugs recomendados (aguardando o chaveiro)</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>Config</source>
        <translation>Configuração</translation>
    </message>
    <message>
        <source> Mantis Username </source>
        <translation> Usuário do Mantis </translation>
    </message>
    <message>
        <source>&amp;Username:</source>
        <translation>&amp;Usuário:</translation>
    </message>
    <message>
        <source> Percentage of Similarity </source>
        <translation> Porcentagem de semelhança </translation>
    </message>
    <message>
        <source>Percentage (%):</source>
        <translation>Porcentagem (%):</translation>
    </message>
    <message>
        <source> Mantis Database </source>
        <translation> Banco de dados do Mantis </translation>
    </message>
    <message>
        <source>User&amp;name:</source>
        <translation>&amp;Nome de usuário:</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Senha:</translation>
    </message>
    <message>
        <source>&amp;Server:</source>
        <translation>Se&amp;rvidor:</translation>
    </message>
    <message>
        <source>Database name:</source>
        <translation>Nome do banco:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Porta:</translation>
    </message>
    <message>
        <source> Checks </source>
        <translation> Opções </translation>
    </message>
    <message>
        <source>&amp;Automatic Update</source>
        <translation>&amp;Atualização automática</translation>
    </message>
    <message>
        <source>Start &amp;with the desktop session</source>
        <translation>Iniciar &amp;com a sessão da área de trabalho</translation>
    </message>
    <message>
        <source>&amp;Deactivate Recommendation Feedback</source>
        <translation>&amp;Desativar retorno das recomendações</translation>
    </message>
    <message>
        <source>&amp;Test</source>
        <translation>&amp;Testar</translation>
    </message>
    <message>
        <source>Connect with the database values as typed and read the tracker&apos;s tables</source>
        <translation>Conectar com os dados do banco de dados como digitados e ler as tabelas do rastreador</translation>
    </message>
    <message>
        <source>Database settings take effect at the next start.</source>
        <translation>As configurações do banco de dados valem a partir do próximo início.</translation>
    </message>
    <message>
        <source> Tracker Web Pages </source>
        <translation> Páginas web do rastreador </translation>
    </message>
    <message>
        <source>Web add&amp;ress:</source>
        <translation>&amp;Endereço web:</translation>
    </message>
    <message>
        <source>Tell me through desktop noti&amp;fications</source>
        <translation>Avisar por noti&amp;ficações da área de trabalho</translation>
    </message>
    <message>
        <source> Link to the Database </source>
        <translation> Conexão com o banco de dados </translation>
    </message>
    <message>
        <source>&amp;Encrypt:</source>
        <translation>Cr&amp;iptografar:</translation>
    </message>
    <message>
        <source>When the server offers it</source>
        <translation>Quando o servidor oferecer</translation>
    </message>
    <message>
        <source>Always</source>
        <translation>Sempre</translation>
    </message>
    <message>
        <source>Always, and verify the server&apos;s certificate and name</source>
        <translation>Sempre, e verificar o certificado e o nome do servidor</translation>
    </message>
    <message>
        <source>Applies to a server reached over the network; a local socket needs no encryption</source>
        <translation>Vale para um servidor acessado pela rede; um socket local não precisa de criptografia</translation>
    </message>
    <message>
        <source>CA fi&amp;le:</source>
        <translation>Arqui&amp;vo CA:</translation>
    </message>
    <message>
        <source>The system&apos;s trusted authorities</source>
        <translation>As autoridades confiáveis do sistema</translation>
    </message>
    <message>
        <source>O&amp;K</source>
        <translation>O&amp;K</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>Cance&amp;lar</translation>
    </message>
    <message>
        <source>Password key: in the desktop&apos;s keyring</source>
        <translation>Chave da senha: no chaveiro da sessão</translation>
    </message>
    <message>
        <source>Password key: waiting for the desktop&apos;s keyring</source>
        <translation>Chave da senha: aguardando o chaveiro</translation>
    </message>
    <message>
        <source>Password key: in a file in %1</source>
        <translation>Chave da senha: em um arquivo em %1</translation>
    </message>
    <message>
        <source>Mantis User can not be blank!</source>
        <translation>O usuário do Mantis não pode ficar em branco!</translation>
    </message>
    <message>
        <source>Mantis Database User can not be blank!</source>
        <translation>O usuário do banco de dados do Mantis não pode ficar em branco!</translation>
    </message>
    <message>
        <source>Mantis Database Password can not be blank!</source>
        <translation>A senha do banco de dados do Mantis não pode ficar em branco!</translation>
    </message>
    <message>
        <source>Mantis Database Server can not be blank!</source>
        <translation>O servidor do banco de dados do Mantis não pode ficar em branco!</translation>
    </message>
    <message>
        <source>Mantis Database Name can not be blank!</source>
        <translation>O nome do banco de dados do Mantis não pode ficar em branco!</translation>
    </message>
    <message>
        <source>Mantis Percentual of Similarity can not be blank!</source>
        <translation>A porcentagem de semelhança não pode ficar em branco!</translation>
    </message>
    <message>
        <source>Mantis Database Port can not be blank!</source>
        <translation>A porta do banco de dados do Mantis não pode ficar em branco!</translation>
    </message>
    <message>
        <source>The tracker&apos;s web address must be an http:// or https:// address, like https://tracker.example.com/mantis/</source>
        <translation>O endereço web do rastreador precisa ser um endereço http:// ou https://, como https://tracker.example.com/mantis/</translation>
    </message>
    <message>
        <source>The CA file&apos;s name must be on one line.</source>
        <translation>O nome do arquivo de CA precisa estar em uma só linha.</translation>
    </message>
    <message>
        <source>Failed to set data for &apos;%1&apos;</source>
        <translation>Falha ao definir os dados de &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Applies at the next start, like the account.</source>
        <translation>Vale a partir do próximo início, como a conta.</translation>
    </message>
    <message>
        <source>Mantis Percentual of Similarity must be from 1 to 100!</source>
        <translation>A porcentagem de semelhança deve estar entre 1 e 100!</translation>
    </message>
    <message>
        <source> Way In to the Tracker </source>
        <translation> Acesso ao Tracker </translation>
    </message>
    <message>
        <source>Rea&amp;d with:</source>
        <translation>Ler co&amp;m:</translation>
    </message>
    <message>
        <source>The database account</source>
        <translation>A conta do banco de dados</translation>
    </message>
    <message>
        <source>The tracker&apos;s web address with an API token</source>
        <translation>O endereço web do tracker com um token da API</translation>
    </message>
    <message>
        <source>API t&amp;oken:</source>
        <translation>T&amp;oken da API:</translation>
    </message>
    <message>
        <source>Made on the tracker&apos;s page &quot;My Account&quot;, &quot;API Tokens&quot;</source>
        <translation>Criado na página &quot;Minha Conta&quot;, &quot;Tokens da API&quot; do tracker</translation>
    </message>
    <message>
        <source>The tracker&apos;s web address can not be blank when the tracker is read through it!</source>
        <translation>O endereço web do tracker não pode ficar em branco quando o tracker é lido por ele!</translation>
    </message>
    <message>
        <source>The API token can not be blank!</source>
        <translation>O token da API não pode ficar em branco!</translation>
    </message>
    <message>
        <source>A plain http:// address: the token travels in clear.</source>
        <translation>Um endereço http:// simples: o token viaja sem criptografia.</translation>
    </message>
    <message>
        <source>The tracker takes the token: user %1.</source>
        <translation>O tracker aceita o token: usuário %1.</translation>
    </message>
</context>
<context>
    <name>TRecommendation</name>
    <message>
        <source>Recommendation</source>
        <translation>Recomendação</translation>
    </message>
    <message>
        <source>Bug</source>
        <translation>Bug</translation>
    </message>
    <message>
        <source>it is</source>
        <translation>é</translation>
    </message>
    <message>
        <source>similar to bug</source>
        <translation>similar ao bug</translation>
    </message>
    <message>
        <source>assigned to you.</source>
        <translation>atribuído a você.</translation>
    </message>
    <message>
        <source>Be in touch with</source>
        <translation>Fale com</translation>
    </message>
    <message>
        <source>in order to have your bug solved faster!</source>
        <translation>para que seu bug seja resolvido mais rápido!</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>is being recommended to you because</source>
        <translation>está sendo recomendado a você porque</translation>
    </message>
    <message>
        <source>Recommended bug</source>
        <translation>Bug recomendado</translation>
    </message>
    <message>
        <source>Similarity</source>
        <translation>Semelhança</translation>
    </message>
    <message>
        <source>Your bug</source>
        <translation>Seu bug</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>It is also assigned to you.</source>
        <translation>Ele também está atribuído a você.</translation>
    </message>
</context>
<context>
    <name>UpDownControl</name>
    <message>
        <source>Up</source>
        <translation>Aumentar</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Diminuir</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Tagwise is already running in this folder (%1) but does not answer.
End it, or start Tagwise in another folder.</source>
        <translation>O Tagwise já está em execução nesta pasta (%1), mas não responde.
Encerre-o ou inicie o Tagwise em outra pasta.</translation>
    </message>
    <message>
        <source>Tagwise cannot lock this folder (%1).
Start Tagwise in a folder you can write to.</source>
        <translation>O Tagwise não consegue bloquear esta pasta (%1).
Inicie o Tagwise em uma pasta onde você possa gravar.</translation>
    </message>
    <message>
        <source>Tagwise cannot listen for later starts in this folder (%1).
Make room in the runtime folder or free that name, then start Tagwise again.</source>
        <translation>O Tagwise não consegue escutar inícios posteriores nesta pasta (%1).
Libere espaço na pasta de execução ou libere esse nome e inicie o Tagwise novamente.</translation>
    </message>
</context>
</TS>
