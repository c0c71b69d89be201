<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="pt_BR">
<context>
    <name>grid</name>
    <message>
        <source>%1: %2 (%3)</source>
        <translation>%1: %2 (%3)</translation>
    </message>
    <message>
        <source>(Todos)</source>
        <translation>(All)</translation>
    </message>
    <message>
        <source>(Vazios)</source>
        <translation>(Blanks)</translation>
    </message>
    <message>
        <source>Agrupar por</source>
        <translation>Group by</translation>
    </message>
    <message>
        <source>Agrupar por esta coluna</source>
        <translation>Group by this column</translation>
    </message>
    <message>
        <source>Arraste o cabeçalho de uma coluna aqui para agrupar por essa coluna</source>
        <translation>Drag a column header here to group by that column</translation>
    </message>
    <message>
        <source>Desagrupar</source>
        <translation>Ungroup</translation>
    </message>
    <message>
        <source>Filtrar</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Ordenar em ordem crescente</source>
        <translation>Sort ascending</translation>
    </message>
    <message>
        <source>Ordenar em ordem decrescente</source>
        <translation>Sort descending</translation>
    </message>
    <message>
        <source>Remover filtro</source>
        <translation>Remove filter</translation>
    </message>
    <message>
        <source>Remover ordenação</source>
        <translation>Remove sorting</translation>
    </message>
</context>
<context>
    <name>notaentrada</name>
    <message>
        <source>Notas Entrada</source>
        <translation>Incoming Invoices</translation>
    </message>
    <message>
        <source>Empresa</source>
        <translation>Company</translation>
    </message>
    <message>
        <source>Fornecedor</source>
        <translation>Supplier</translation>
    </message>
    <message>
        <source>Nota</source>
        <translation>Invoice</translation>
    </message>
    <message>
        <source>Período</source>
        <translation>Period</translation>
    </message>
    <message>
        <source>Categoria</source>
        <translation>Category</translation>
    </message>
    <message>
        <source>Conta Contábil</source>
        <translation>Ledger account</translation>
    </message>
    <message>
        <source>Tipo</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Notas</source>
        <translation>Invoices</translation>
    </message>
    <message>
        <source>Notas/Itens</source>
        <translation>Invoices/Items</translation>
    </message>
    <message>
        <source>Agrupado por</source>
        <translation>Grouped by</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Exibir Dados Patrimonial</source>
        <translation>Show asset data</translation>
    </message>
    <message>
        <source>Exibir Vencimentos da Nota</source>
        <translation>Show invoice due dates</translation>
    </message>
    <message>
        <source>&lt;Todas&gt;</source>
        <translation>&lt;All&gt;</translation>
    </message>
    <message>
        <source>&lt;Todos&gt;</source>
        <translation>&lt;All&gt;</translation>
    </message>
    <message>
        <source>&lt; Todas &gt;</source>
        <translation>&lt; All &gt;</translation>
    </message>
    <message>
        <source>&lt; Todos &gt;</source>
        <translation>&lt; All &gt;</translation>
    </message>
    <message>
        <source>A janela de pesquisa do módulo não existe (módulo não iniciado).</source>
        <translation>The module&apos;s lookup window does not exist (module not started).</translation>
    </message>
    <message>
        <source>Fornecedor não encontrado no Sistema!</source>
        <translation>Supplier not found in the system!</translation>
    </message>
    <message>
        <source>Período inicial e/ou final inválido</source>
        <translation>Invalid start and/or end of period</translation>
    </message>
    <message>
        <source>Período inicial não pode ser maior que o final</source>
        <translation>The start of the period cannot be later than its end</translation>
    </message>
    <message>
        <source>Escolha como agrupar as notas: por data, fornecedor ou nota.</source>
        <translation>Choose how to group the invoices: by date, supplier or invoice.</translation>
    </message>
    <message>
        <source>&amp;Visualiza</source>
        <translation>Pre&amp;view</translation>
    </message>
    <message>
        <source>Exibe o relatório no vídeo</source>
        <translation>Shows the report on screen</translation>
    </message>
    <message>
        <source>&amp;Imprime</source>
        <translation>&amp;Print</translation>
    </message>
    <message>
        <source>Imprime o relatório</source>
        <translation>Prints the report</translation>
    </message>
    <message>
        <source>&amp;Sair</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>Fecha a tela</source>
        <translation>Closes the window</translation>
    </message>
    <message>
        <source>Fechar a tela</source>
        <translation>Close the window</translation>
    </message>
    <message>
        <source>&lt;Inserir um Título&gt;</source>
        <translation>&lt;Insert a title&gt;</translation>
    </message>
    <message>
        <source>Relatório</source>
        <translation>Report</translation>
    </message>
    <message>
        <source>Visualização</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>Fechar a janela</source>
        <translation>Close the window</translation>
    </message>
    <message>
        <source>Paginação</source>
        <translation>Pages</translation>
    </message>
    <message>
        <source>Primeira página</source>
        <translation>First page</translation>
    </message>
    <message>
        <source>Página anterior</source>
        <translation>Previous page</translation>
    </message>
    <message>
        <source>Ir para a página ...</source>
        <translation>Go to page ...</translation>
    </message>
    <message>
        <source>Próxima página</source>
        <translation>Next page</translation>
    </message>
    <message>
        <source>Última página</source>
        <translation>Last page</translation>
    </message>
    <message>
        <source>&amp;Marcadores</source>
        <translation>&amp;Bookmarks</translation>
    </message>
    <message>
        <source>Mostrar ou ocultar os marcadores (F9)</source>
        <translation>Show or hide the bookmarks (F9)</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Imprime</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Ir para página ...</source>
        <translation>Go to page ...</translation>
    </message>
    <message>
        <source>Sair</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Largura da Página</source>
        <translation>Page Width</translation>
    </message>
    <message>
        <source>Página Inteira</source>
        <translation>Whole Page</translation>
    </message>
    <message>
        <source>Tamanho Normal</source>
        <translation>Normal Size</translation>
    </message>
    <message>
        <source>Pesquisa</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>&amp;Cancela</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>Cancela</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>&amp;Localizar</source>
        <translation>&amp;Find</translation>
    </message>
    <message>
        <source>Localizar</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>&amp;Maiúsculas</source>
        <translation>&amp;Upper case</translation>
    </message>
    <message>
        <source>Mi&amp;núsculas</source>
        <translation>&amp;Lower case</translation>
    </message>
    <message>
        <source>&amp;Idêntico</source>
        <translation>&amp;Exact</translation>
    </message>
    <message>
        <source>Selecionar Todos</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>Desmarcar Todos</source>
        <translation>Clear all</translation>
    </message>
    <message>
        <source>Inverter Seleção</source>
        <translation>Invert selection</translation>
    </message>
    <message>
        <source>Iniciado</source>
        <translation>Starts with</translation>
    </message>
    <message>
        <source>Finalizado</source>
        <translation>Ends with</translation>
    </message>
    <message>
        <source>Contendo</source>
        <translation>Contains</translation>
    </message>
    <message>
        <source>Modo de Pesquisa:</source>
        <translation>Search mode:</translation>
    </message>
    <message>
        <source>Conteúdo</source>
        <translation>Content</translation>
    </message>
    <message>
        <source>Iniciado por</source>
        <translation>Starts with</translation>
    </message>
    <message>
        <source>Finalizado por</source>
        <translation>Ends with</translation>
    </message>
    <message>
        <source>&amp;Pesquisar</source>
        <translation>&amp;Search</translation>
    </message>
    <message>
        <source>Erro no filtro!</source>
        <translation>Filter error!</translation>
    </message>
    <message>
        <source>Pesquisa: a consulta tem %1 colunas; o máximo é %2.</source>
        <translation>Lookup: the query has %1 columns; the most is %2.</translation>
    </message>
    <message>
        <source>Pesquisa: a consulta não pode ter uma coluna chamada SEL.</source>
        <translation>Lookup: the query cannot have a column named SEL.</translation>
    </message>
    <message>
        <source>Pesquisa: %1 %2 não está entre 1 e %3.</source>
        <translation>Lookup: %1 %2 is not between 1 and %3.</translation>
    </message>
    <message>
        <source>Pesquisa: a coluna de resultado %1 não está entre 1 e %2.</source>
        <translation>Lookup: the result column %1 is not between 1 and %2.</translation>
    </message>
    <message>
        <source>Pesquisa: a coluna %1 não está entre 1 e %2.</source>
        <translation>Lookup: column %1 is not between 1 and %2.</translation>
    </message>
    <message>
        <source>Razão Social</source>
        <translation>Company name</translation>
    </message>
    <message>
        <source>CGC</source>
        <translation>CGC</translation>
    </message>
    <message>
        <source>Código</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>Código Empresa</source>
        <translation>Company code</translation>
    </message>
    <message>
        <source>Descrição</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Sequencial</source>
        <translation>Sequence</translation>
    </message>
    <message>
        <source>Mensagem</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>Copiar informações técnicas</source>
        <translation>Copy technical details</translation>
    </message>
    <message>
        <source>Fechar</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Inconsistências Contábeis</source>
        <translation>Accounting Inconsistencies</translation>
    </message>
    <message>
        <source>Imprimir o relatório</source>
        <translation>Print the report</translation>
    </message>
    <message>
        <source>Chave</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>Espécie</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>Documento</source>
        <translation>Document</translation>
    </message>
    <message>
        <source>Total:,0</source>
        <translation>Total:,0</translation>
    </message>
    <message>
        <source>Relação Inconsistências Contabilização</source>
        <translation>Accounting Inconsistencies List</translation>
    </message>
    <message>
        <source>Korva - Sistemas Corporativos - RB</source>
        <translation>Korva - Sistemas Corporativos - RB</translation>
    </message>
    <message>
        <source>Emissão:</source>
        <translation>Printed:</translation>
    </message>
    <message>
        <source>Pag.:</source>
        <translation>Page:</translation>
    </message>
    <message>
        <source>O módulo já foi iniciado.</source>
        <translation>The module has already been started.</translation>
    </message>
    <message>
        <source>O módulo não está iniciado.</source>
        <translation>The module is not started.</translation>
    </message>
    <message>
        <source>Data/hora do servidor é muito diferente do computador local.</source>
        <translation>The server&apos;s date/time is very different from this computer&apos;s.</translation>
    </message>
    <message>
        <source>Configurações de implantação não encontradas: não é possível habilitar o papel KORVA_USER.</source>
        <translation>Deployment settings not found: the role KORVA_USER cannot be enabled.</translation>
    </message>
    <message>
        <source>A senha do papel KORVA_USER nas configurações de implantação está vazia ou é inválida.</source>
        <translation>The password of the role KORVA_USER in the deployment settings is empty or invalid.</translation>
    </message>
    <message>
        <source>Nome de tabela ou coluna inválido: &quot;%1&quot;</source>
        <translation>Invalid table or column name: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>O servidor não informou a data e a hora.</source>
        <translation>The server did not give its date and time.</translation>
    </message>
    <message>
        <source>Tipo de dado inválido!</source>
        <translation>Invalid data type!</translation>
    </message>
    <message>
        <source>Consulta desconhecida: &apos;%1&apos;</source>
        <translation>Unknown query: &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Instrução SQL &apos;%1&apos; não encontrada no módulo</source>
        <translation>SQL statement &apos;%1&apos; not found in the module</translation>
    </message>
    <message>
        <source>Pesquisa </source>
        <translation>Search </translation>
    </message>
    <message>
        <source>Este relatório não é gravado como planilha.</source>
        <translation>This report cannot be written as a spreadsheet.</translation>
    </message>
    <message>
        <source>A coluna %1 falta na consulta %2.</source>
        <translation>Column %1 is missing from statement %2.</translation>
    </message>
    <message>
        <source>O relatório tem linhas demais para uma planilha (%1).</source>
        <translation>The report has too many rows for a spreadsheet (%1).</translation>
    </message>
    <message>
        <source>Localizar:</source>
        <translation>Find:</translation>
    </message>
    <message>
        <source>Texto a localizar</source>
        <translation>Text to find</translation>
    </message>
    <message>
        <source>Anterior</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>Próxima</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Localizar a ocorrência anterior (Shift+F3)</source>
        <translation>Find the previous match (Shift+F3)</translation>
    </message>
    <message>
        <source>Localizar a próxima ocorrência (F3)</source>
        <translation>Find the next match (F3)</translation>
    </message>
    <message>
        <source>Fechar a busca (Esc)</source>
        <translation>Close the search (Esc)</translation>
    </message>
    <message>
        <source>Texto não encontrado: "%1"</source>
        <translation>Text not found: "%1"</translation>
    </message>
    <message>
        <source>%1 de %2</source>
        <translation>%1 of %2</translation>
    </message>
    <message>
        <source>Ocorrência %1</source>
        <translation>Match %1</translation>
    </message>
    <message>
        <source>Fim do relatório: a busca continuou da primeira página. %1</source>
        <translation>End of the report: the search went on from the first page. %1</translation>
    </message>
    <message>
        <source>Início do relatório: a busca continuou da última página. %1</source>
        <translation>Start of the report: the search went on from the last page. %1</translation>
    </message>
    <message>
        <source>Localizando "%1"</source>
        <translation>Finding "%1"</translation>
    </message>
</context>
<context>
    <name>notaentrada_relatorios</name>
    <message>
        <source>(continuação)</source>
        <translation>(continued)</translation>
    </message>
    <message>
        <source>Total por imposto</source>
        <translation>Total per tax</translation>
    </message>
    <message>
        <source>Relatório</source>
        <translation>Report</translation>
    </message>
    <message>
        <source>Notas Entrada</source>
        <translation>Incoming Invoices</translation>
    </message>
    <message>
        <source>Entrada de Materiais</source>
        <translation>Materials Received</translation>
    </message>
    <message>
        <source>Nenhuma nota de entrada atende aos filtros informados.</source>
        <translation>No incoming invoice matches the filters given.</translation>
    </message>
    <message>
        <source>Empresa:</source>
        <translation>Company:</translation>
    </message>
    <message>
        <source>Fornecedor:</source>
        <translation>Supplier:</translation>
    </message>
    <message>
        <source>Período:</source>
        <translation>Period:</translation>
    </message>
    <message>
        <source>Nota:</source>
        <translation>Invoice:</translation>
    </message>
    <message>
        <source>Categoria:</source>
        <translation>Category:</translation>
    </message>
    <message>
        <source>Conta Contábil:</source>
        <translation>Account:</translation>
    </message>
    <message>
        <source>&lt; Todas &gt;</source>
        <translation>&lt; All &gt;</translation>
    </message>
    <message>
        <source>&lt; Todos &gt;</source>
        <translation>&lt; All &gt;</translation>
    </message>
    <message>
        <source>%1 à %2</source>
        <translation>%1 to %2</translation>
    </message>
    <message>
        <source>VELDORIA Software</source>
        <translation>VELDORIA Software</translation>
    </message>
    <message>
        <source>Emissão</source>
        <translation>Issued</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>Subtotal</source>
        <translation>Subtotal</translation>
    </message>
    <message>
        <source>SubTotal</source>
        <translation>Subtotal</translation>
    </message>
    <message>
        <comment>The language of the report's texts, as a document names it (BCP 47).</comment>
        <source>pt-BR</source>
        <translation>en</translation>
    </message>
    <message>
        <source>Total Geral</source>
        <translation>Grand total</translation>
    </message>
    <message>
        <source>Data Entrada</source>
        <translation>Entry date</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Propriedade</source>
        <translation>Property</translation>
    </message>
    <message>
        <source>NÚMERO NOTA</source>
        <translation>INVOICE NUMBER</translation>
    </message>
    <message>
        <source>SÉRIE</source>
        <translation>SER.</translation>
    </message>
    <message>
        <source>Número</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>Série</source>
        <translation>Ser.</translation>
    </message>
    <message>
        <source>Nota</source>
        <translation>Inv.</translation>
    </message>
    <message>
        <source>Fornecedor</source>
        <translation>Supplier</translation>
    </message>
    <message>
        <source>Categoria</source>
        <translation>Category</translation>
    </message>
    <message>
        <source>Imposto</source>
        <translation>Tax</translation>
    </message>
    <message>
        <source>Base </source>
        <translation>Base </translation>
    </message>
    <message>
        <source>Aliq.</source>
        <translation>Rate</translation>
    </message>
    <message>
        <source>Isentas</source>
        <translation>Exempt</translation>
    </message>
    <message>
        <source>Outras</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>ICMS</source>
        <translation>ICMS</translation>
    </message>
    <message>
        <source>IPI</source>
        <translation>IPI</translation>
    </message>
    <message>
        <source>Valor Total</source>
        <translation>Total value</translation>
    </message>
    <message>
        <source>Custo Total</source>
        <translation>Total cost</translation>
    </message>
    <message>
        <source>Vencimentos:</source>
        <translation>Due dates:</translation>
    </message>
    <message>
        <source>Unitário</source>
        <translation>Unit price</translation>
    </message>
    <message>
        <source>Valor</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Bem</source>
        <translation>Asset</translation>
    </message>
    <message>
        <source>Descrição</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Emp</source>
        <translation>Co.</translation>
    </message>
    <message>
        <source>Nat. Op.</source>
        <translation>Op. Nat.</translation>
    </message>
    <message>
        <source>Almox.</source>
        <translation>Whse.</translation>
    </message>
    <message>
        <source>Material</source>
        <translation>Material</translation>
    </message>
    <message>
        <source>Nome</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Caixas/Peças</source>
        <translation>Boxes/Pieces</translation>
    </message>
    <message>
        <source>Quantidade</source>
        <translation>Quantity</translation>
    </message>
    <message>
        <source>Und.</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>Relação Inconsistências Contabilização</source>
        <translation>Accounting Inconsistencies List</translation>
    </message>
    <message>
        <source>Empresa</source>
        <translation>Company</translation>
    </message>
    <message>
        <source>Chave</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>Espécie</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>Documento</source>
        <translation>Document</translation>
    </message>
    <message>
        <source>Korva - Sistemas Corporativos - RB</source>
        <translation>Korva - Sistemas Corporativos - RB</translation>
    </message>
    <message>
        <source>Emissão:</source>
        <translation>Printed:</translation>
    </message>
    <message>
        <source>Pag.:</source>
        <translation>Page:</translation>
    </message>
    <message>
        <source>Linha na nota</source>
        <translation>Line of invoice</translation>
    </message>
    <message>
        <source>Usuário:</source>
        <translation>User:</translation>
    </message>
    <message>
        <source>Notas</source>
        <translation>Invoices</translation>
    </message>
    <message>
        <source>Filtros</source>
        <translation>Filters</translation>
    </message>
    <message>
        <source>Vencimentos</source>
        <translation>Instalments</translation>
    </message>
    <message>
        <source>Patrimônio</source>
        <translation>Assets</translation>
    </message>
    <message>
        <source>Vencimento</source>
        <translation>Due date</translation>
    </message>
    <message>
        <source>CGC</source>
        <translation>Reg. no.</translation>
    </message>
</context>
<context>
    <name>report</name>
    <message>
        <source>%1 (página %2)</source>
        <translation>%1 (page %2)</translation>
    </message>
    <message>
        <source>O perfil de cores sRGB não está disponível.</source>
        <translation>The sRGB colour profile is not available.</translation>
    </message>
    <message>
        <source>%1: campo &apos;%2&apos; não encontrado</source>
        <translation>%1: field &apos;%2&apos; not found</translation>
    </message>
    <message>
        <source>(nenhuma impressora instalada)</source>
        <translation>(no printer installed)</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>A impressora &quot;%1&quot; não foi encontrada.</source>
        <translation>The printer &quot;%1&quot; was not found.</translation>
    </message>
    <message>
        <source>A impressão em &quot;%1&quot; foi interrompida.</source>
        <translation>Printing on &quot;%1&quot; was interrupted.</translation>
    </message>
    <message>
        <source>A pasta &quot;%1&quot; não existe.</source>
        <translation>The folder &quot;%1&quot; does not exist.</translation>
    </message>
    <message>
        <source>Anterior</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>Arquivo</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Arquivo de relatório (RAF)</source>
        <translation>Report archive (RAF)</translation>
    </message>
    <message>
        <source>Arquivos PDF (*.pdf)</source>
        <translation>PDF files (*.pdf)</translation>
    </message>
    <message>
        <source>Arquivos de relatório (*.raf)</source>
        <translation>Report archives (*.raf)</translation>
    </message>
    <message>
        <source>As páginas escolhidas não são de uma mesma execução do relatório.</source>
        <translation>The chosen pages do not come from one run of the report.</translation>
    </message>
    <message>
        <source>Bandeja de papel desconhecida: &quot;%1&quot;.</source>
        <translation>Unknown paper tray: &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Cancelar</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Cópias</source>
        <translation>Copies</translation>
    </message>
    <message>
        <source>Esta execução do relatório foi substituída por uma execução mais recente.</source>
        <translation>This run of the report was replaced by a newer one.</translation>
    </message>
    <message>
        <source>Fechar</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Gerando página %1 - %2</source>
        <translation>Generating page %1 - %2</translation>
    </message>
    <message>
        <source>Impressora</source>
        <translation>Printer</translation>
    </message>
    <message>
        <source>Imprimindo - %1</source>
        <translation>Printing - %1</translation>
    </message>
    <message>
        <source>Imprimir</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Imprimir - %1</source>
        <translation>Print - %1</translation>
    </message>
    <message>
        <source>Imprimir em arquivo</source>
        <translation>Print to file</translation>
    </message>
    <message>
        <source>Informe o nome do arquivo.</source>
        <translation>Enter the file name.</translation>
    </message>
    <message>
        <source>Intervalo de páginas inválido: &quot;%1&quot;. Use, por exemplo, 1-3, 5.</source>
        <translation>Invalid page range: &quot;%1&quot;. Use, for example, 1-3, 5.</translation>
    </message>
    <message>
        <source>Intervalo:</source>
        <translation>Range:</translation>
    </message>
    <message>
        <source>Largura da página</source>
        <translation>Page width</translation>
    </message>
    <message>
        <source>Nenhum relatório está associado ao visualizador.</source>
        <translation>No report is attached to the viewer.</translation>
    </message>
    <message>
        <source>Nenhuma impressora está instalada. Para gerar o relatório, escolha imprimir em arquivo.</source>
        <translation>No printer is installed. To produce the report, choose print to file.</translation>
    </message>
    <message>
        <source>Nenhuma página do relatório está no intervalo escolhido.</source>
        <translation>No page of the report is in the chosen range.</translation>
    </message>
    <message>
        <source>Nome:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Não foi possível abrir o arquivo &quot;%1&quot;: %2</source>
        <translation>Could not open the file &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>Não foi possível gravar o JSON: %1</source>
        <translation>Could not write the JSON: %1</translation>
    </message>
    <message>
        <source>Não foi possível gravar o arquivo &quot;%1&quot;.</source>
        <translation>Could not write the file &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Não foi possível gravar o arquivo &quot;%1&quot;: %2</source>
        <translation>Could not write the file &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>Não foi possível iniciar a impressão em &quot;%1&quot;.</source>
        <translation>Could not start printing on &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Não há relatório para imprimir.</source>
        <translation>There is no report to print.</translation>
    </message>
    <message>
        <source>Número de cópias:</source>
        <translation>Number of copies:</translation>
    </message>
    <message>
        <source>O arquivo &quot;%1&quot; está danificado e não pode ser aberto.</source>
        <translation>The file &quot;%1&quot; is damaged and cannot be opened.</translation>
    </message>
    <message>
        <source>O arquivo &quot;%1&quot; não é um arquivo de relatório.</source>
        <translation>The file &quot;%1&quot; is not a report archive.</translation>
    </message>
    <message>
        <source>O arquivo &quot;%1&quot; é da versão %2 do formato de arquivo de relatório, que esta versão do programa não lê.</source>
        <translation>The file &quot;%1&quot; is in version %2 of the report archive format, which this version of the program cannot read.</translation>
    </message>
    <message>
        <source>O gerador de relatórios precisa de uma aplicação gráfica em execução.</source>
        <translation>The report generator needs a running graphical application.</translation>
    </message>
    <message>
        <source>O pipeline &apos;%1&apos; não tem conjunto de dados.</source>
        <translation>The pipeline &apos;%1&apos; has no data set.</translation>
    </message>
    <message>
        <source>O relatório desta execução não existe mais.</source>
        <translation>The report of this run no longer exists.</translation>
    </message>
    <message>
        <source>O relatório usa fontes demais (mais de %1).</source>
        <translation>The report uses too many fonts (more than %1).</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>PDF</source>
        <translation>PDF</translation>
    </message>
    <message>
        <source>Page</source>
        <translation>Page</translation>
    </message>
    <message>
        <source>Primeira</source>
        <translation>First</translation>
    </message>
    <message>
        <source>Próxima</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Página %1 - %2</source>
        <translation>Page %1 - %2</translation>
    </message>
    <message>
        <source>Página %1 de %2 - %3</source>
        <translation>Page %1 of %2 - %3</translation>
    </message>
    <message>
        <source>Página atual</source>
        <translation>Current page</translation>
    </message>
    <message>
        <source>Página inteira</source>
        <translation>Whole page</translation>
    </message>
    <message>
        <source>Páginas</source>
        <translation>Pages</translation>
    </message>
    <message>
        <source>Tamanho de papel inválido: %1 x %2 mm.</source>
        <translation>Invalid paper size: %1 x %2 mm.</translation>
    </message>
    <message>
        <source>Tipo:</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>Todas</source>
        <translation>All</translation>
    </message>
    <message>
        <source>ex.: 1-3, 5</source>
        <translation>e.g. 1-3, 5</translation>
    </message>
    <message>
        <source>Última</source>
        <translation>Last</translation>
    </message>
    <message>
        <source>Planilha (XLSX)</source>
        <translation>Spreadsheet (XLSX)</translation>
    </message>
    <message>
        <source>Planilhas (*.xlsx)</source>
        <translation>Spreadsheets (*.xlsx)</translation>
    </message>
    <message>
        <source>Este relatório não é gravado como planilha.</source>
        <translation>This report cannot be written as a spreadsheet.</translation>
    </message>
    <message>
        <source>Estas páginas não podem ser gravadas como planilha.</source>
        <translation>These pages cannot be written as a spreadsheet.</translation>
    </message>
    <message>
        <source>A pasta de %1 não existe.</source>
        <translation>The folder of %1 does not exist.</translation>
    </message>
    <message>
        <source>%1 é uma pasta, não um arquivo.</source>
        <translation>%1 is a folder, not a file.</translation>
    </message>
    <message>
        <source>Não foi possível criar o arquivo %1: %2</source>
        <translation>Could not create the file %1: %2</translation>
    </message>
    <message>
        <source>Não foi possível criar o arquivo %1.</source>
        <translation>Could not create the file %1.</translation>
    </message>
    <message>
        <source>Não foi possível gravar a planilha %1: %2</source>
        <translation>Could not write the spreadsheet %1: %2</translation>
    </message>
    <message>
        <source>Não foi possível gravar a planilha %1.</source>
        <translation>Could not write the spreadsheet %1.</translation>
    </message>
    <message>
        <source>A planilha %1 já foi gravada.</source>
        <translation>The spreadsheet %1 has already been written.</translation>
    </message>
    <message>
        <source>Não foi possível criar a folha %1 da planilha.</source>
        <translation>Could not create the sheet %1 of the spreadsheet.</translation>
    </message>
    <message>
        <source>Planilha inexistente: %1</source>
        <translation>No such sheet: %1</translation>
    </message>
    <message>
        <source>Sem memória para os formatos da planilha.</source>
        <translation>Out of memory for the spreadsheet formats.</translation>
    </message>
    <message>
        <source>o nome é de um arquivo especial, não de um arquivo comum</source>
        <translation>the name is that of a special file, not of a regular file</translation>
    </message>
    <message>
        <source>a cota de disco do usuário se esgotou</source>
        <translation>the user&apos;s disk quota is used up</translation>
    </message>
    <message>
        <source>a pasta de rede não está mais disponível</source>
        <translation>the network folder is no longer available</translation>
    </message>
    <message>
        <source>a pasta ou o arquivo não existe</source>
        <translation>the folder or the file does not exist</translation>
    </message>
    <message>
        <source>arquivos abertos demais</source>
        <translation>too many open files</translation>
    </message>
    <message>
        <source>erro %1 do sistema (%2)</source>
        <translation>system error %1 (%2)</translation>
    </message>
    <message>
        <source>erro de entrada e saída no disco</source>
        <translation>input/output error on the disk</translation>
    </message>
    <message>
        <source>falta memória</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>não há espaço livre no disco</source>
        <translation>there is no free space on the disk</translation>
    </message>
    <message>
        <source>o arquivo está em uso</source>
        <translation>the file is in use</translation>
    </message>
    <message>
        <source>o arquivo ficaria maior do que o sistema permite</source>
        <translation>the file would be larger than the system allows</translation>
    </message>
    <message>
        <source>o arquivo temporário ficou em outro disco</source>
        <translation>the temporary file ended up on another disk</translation>
    </message>
    <message>
        <source>o caminho tem ligações simbólicas demais</source>
        <translation>the path has too many symbolic links</translation>
    </message>
    <message>
        <source>o disco só permite leitura</source>
        <translation>the disk is read-only</translation>
    </message>
    <message>
        <source>o nome é de um dispositivo, não de um arquivo</source>
        <translation>the name is that of a device, not of a file</translation>
    </message>
    <message>
        <source>o nome é de uma pasta</source>
        <translation>the name is that of a folder</translation>
    </message>
    <message>
        <source>o nome é longo demais</source>
        <translation>the name is too long</translation>
    </message>
    <message>
        <source>o sistema de arquivos não aceita esta operação</source>
        <translation>the file system does not support this operation</translation>
    </message>
    <message>
        <source>permissão negada</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>uma parte do caminho não é uma pasta</source>
        <translation>a part of the path is not a folder</translation>
    </message>
    <message>
        <source>A fonte &quot;%1&quot; não está instalada.</source>
        <translation>The font &quot;%1&quot; is not installed.</translation>
    </message>
    <message>
        <source>A fonte &quot;%1&quot; não pode ser incluída no PDF.</source>
        <translation>The font &quot;%1&quot; cannot be embedded in the PDF.</translation>
    </message>
    <message>
        <source>Sem memória para incluir a fonte no PDF.</source>
        <translation>Out of memory embedding the font in the PDF.</translation>
    </message>
    <message>
        <source>A página %1 já foi gravada e descartada desta execução.</source>
        <translation>Page %1 was already written and dropped from this run.</translation>
    </message>
    <message>
        <source>Falha ao compactar o PDF.</source>
        <translation>Compressing the PDF failed.</translation>
    </message>
    <message>
        <source>Não foi possível gravar o PDF: %1</source>
        <translation>The PDF could not be written: %1</translation>
    </message>
    <message>
        <source>Sem memória para compactar o PDF.</source>
        <translation>Out of memory compressing the PDF.</translation>
    </message>
    <message>
        <source>Orientação</source>
        <translation>Orientation</translation>
    </message>
    <message>
        <source>Retrato</source>
        <translation>Portrait</translation>
    </message>
    <message>
        <source>Paisagem</source>
        <translation>Landscape</translation>
    </message>
    <message>
        <source>Gerando páginas - %1</source>
        <translation>Generating pages - %1</translation>
    </message>
    <message>
        <source>%1 linhas gravadas</source>
        <translation>%1 rows written</translation>
    </message>
    <message>
        <source>Página %1 de %2</source>
        <translation>Page %1 of %2</translation>
    </message>
    <message>
        <source>%1 páginas geradas</source>
        <translation>%1 pages generated</translation>
    </message>
    <message>
        <source>A impressora "%1" recusou o trabalho: %2</source>
        <translation>The printer "%1" refused the job: %2</translation>
    </message>
</context>
<context>
    <name>ui</name>
    <message>
        <source>Erro desconhecido.</source>
        <translation>Unknown error.</translation>
    </message>
</context>
</TS>
