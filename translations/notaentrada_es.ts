<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="pt_BR">
<context>
    <name>grid</name>
    <message>
        <source>%1: %2 (%3)</source>
        <translation>%1: %2 (%3)</translation>
    </message>
    <message>
        <source>(Todos)</source>
        <translation>(Todos)</translation>
    </message>
    <message>
        <source>(Vazios)</source>
        <translation>(Vacíos)</translation>
    </message>
    <message>
        <source>Agrupar por</source>
        <translation>Agrupar por</translation>
    </message>
    <message>
        <source>Agrupar por esta coluna</source>
        <translation>Agrupar por esta columna</translation>
    </message>
    <message>
        <source>Arraste o cabeçalho de uma coluna aqui para agrupar por essa coluna</source>
        <translation>Arrastre aquí el encabezado de una columna para agrupar por ella</translation>
    </message>
    <message>
        <source>Desagrupar</source>
        <translation>Desagrupar</translation>
    </message>
    <message>
        <source>Filtrar</source>
        <translation>Filtrar</translation>
    </message>
    <message>
        <source>Ordenar em ordem crescente</source>
        <translation>Orden ascendente</translation>
    </message>
    <message>
        <source>Ordenar em ordem decrescente</source>
        <translation>Orden descendente</translation>
    </message>
    <message>
        <source>Remover filtro</source>
        <translation>Quitar filtro</translation>
    </message>
    <message>
        <source>Remover ordenação</source>
        <translation>Quitar ordenación</translation>
    </message>
</context>
<context>
    <name>notaentrada</name>
    <message>
        <source>Notas Entrada</source>
        <translation>Facturas de entrada</translation>
    </message>
    <message>
        <source>Empresa</source>
        <translation>Empresa</translation>
    </message>
    <message>
        <source>Fornecedor</source>
        <translation>Proveedor</translation>
    </message>
    <message>
        <source>Nota</source>
        <translation>Factura</translation>
    </message>
    <message>
        <source>Período</source>
        <translation>Período</translation>
    </message>
    <message>
        <source>Categoria</source>
        <translation>Categoría</translation>
    </message>
    <message>
        <source>Conta Contábil</source>
        <translation>Cuenta contable</translation>
    </message>
    <message>
        <source>Tipo</source>
        <translation>Tipo</translation>
    </message>
    <message>
        <source>Notas</source>
        <translation>Facturas</translation>
    </message>
    <message>
        <source>Notas/Itens</source>
        <translation>Facturas/Ítems</translation>
    </message>
    <message>
        <source>Agrupado por</source>
        <translation>Agrupado por</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Fecha</translation>
    </message>
    <message>
        <source>Exibir Dados Patrimonial</source>
        <translation>Ver datos patrimoniales</translation>
    </message>
    <message>
        <source>Exibir Vencimentos da Nota</source>
        <translation>Ver vencimientos de la factura</translation>
    </message>
    <message>
        <source>&lt;Todas&gt;</source>
        <translation>&lt;Todas&gt;</translation>
    </message>
    <message>
        <source>&lt;Todos&gt;</source>
        <translation>&lt;Todos&gt;</translation>
    </message>
    <message>
        <source>&lt; Todas &gt;</source>
        <translation>&lt; Todas &gt;</translation>
    </message>
    <message>
        <source>&lt; Todos &gt;</source>
        <translation>&lt; Todos &gt;</translation>
    </message>
    <message>
        <source>A janela de pesquisa do módulo não existe (módulo não iniciado).</source>
        <translation>La ventana de búsqueda del módulo no existe (módulo no iniciado).</translation>
    </message>
    <message>
        <source>Fornecedor não encontrado no Sistema!</source>
        <translation>¡Proveedor no encontrado en el sistema!</translation>
    </message>
    <message>
        <source>Período inicial e/ou final inválido</source>
        <translation>Período inicial y/o final no válido</translation>
    </message>
    <message>
        <source>Período inicial não pode ser maior que o final</source>
        <translation>El período inicial no puede ser mayor que el final</translation>
    </message>
    <message>
        <source>Escolha como agrupar as notas: por data, fornecedor ou nota.</source>
        <translation>Elija cómo agrupar las notas: por fecha, proveedor o nota.</translation>
    </message>
    <message>
        <source>&amp;Visualiza</source>
        <translation>&amp;Vista previa</translation>
    </message>
    <message>
        <source>Exibe o relatório no vídeo</source>
        <translation>Muestra el informe en pantalla</translation>
    </message>
    <message>
        <source>&amp;Imprime</source>
        <translation>&amp;Imprime</translation>
    </message>
    <message>
        <source>Imprime o relatório</source>
        <translation>Imprime el informe</translation>
    </message>
    <message>
        <source>&amp;Sair</source>
        <translation>&amp;Salir</translation>
    </message>
    <message>
        <source>Fecha a tela</source>
        <translation>Cierra la ventana</translation>
    </message>
    <message>
        <source>Fechar a tela</source>
        <translation>Cerrar la ventana</translation>
    </message>
    <message>
        <source>&lt;Inserir um Título&gt;</source>
        <translation>&lt;Insertar un título&gt;</translation>
    </message>
    <message>
        <source>Relatório</source>
        <translation>Informe</translation>
    </message>
    <message>
        <source>Visualização</source>
        <translation>Vista previa</translation>
    </message>
    <message>
        <source>Fechar a janela</source>
        <translation>Cerrar la ventana</translation>
    </message>
    <message>
        <source>Paginação</source>
        <translation>Paginación</translation>
    </message>
    <message>
        <source>Primeira página</source>
        <translation>Primera página</translation>
    </message>
    <message>
        <source>Página anterior</source>
        <translation>Página anterior</translation>
    </message>
    <message>
        <source>Ir para a página ...</source>
        <translation>Ir a la página ...</translation>
    </message>
    <message>
        <source>Próxima página</source>
        <translation>Página siguiente</translation>
    </message>
    <message>
        <source>Última página</source>
        <translation>Última página</translation>
    </message>
    <message>
        <source>&amp;Marcadores</source>
        <translation>&amp;Marcadores</translation>
    </message>
    <message>
        <source>Mostrar ou ocultar os marcadores (F9)</source>
        <translation>Mostrar u ocultar los marcadores (F9)</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Imprime</source>
        <translation>Imprime</translation>
    </message>
    <message>
        <source>Ir para página ...</source>
        <translation>Ir a página ...</translation>
    </message>
    <message>
        <source>Sair</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>Largura da Página</source>
        <translation>Ancho de página</translation>
    </message>
    <message>
        <source>Página Inteira</source>
        <translation>Página entera</translation>
    </message>
    <message>
        <source>Tamanho Normal</source>
        <translation>Tamaño normal</translation>
    </message>
    <message>
        <source>Pesquisa</source>
        <translation>Búsqueda</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;Aceptar</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>&amp;Cancela</source>
        <translation>&amp;Cancelar</translation>
    </message>
    <message>
        <source>Cancela</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>&amp;Localizar</source>
        <translation>&amp;Localizar</translation>
    </message>
    <message>
        <source>Localizar</source>
        <translation>Localizar</translation>
    </message>
    <message>
        <source>&amp;Maiúsculas</source>
        <translation>&amp;Mayúsculas</translation>
    </message>
    <message>
        <source>Mi&amp;núsculas</source>
        <translation>Mi&amp;núsculas</translation>
    </message>
    <message>
        <source>&amp;Idêntico</source>
        <translation>&amp;Idéntico</translation>
    </message>
    <message>
        <source>Selecionar Todos</source>
        <translation>Seleccionar todos</translation>
    </message>
    <message>
        <source>Desmarcar Todos</source>
        <translation>Desmarcar todos</translation>
    </message>
    <message>
        <source>Inverter Seleção</source>
        <translation>Invertir selección</translation>
    </message>
    <message>
        <source>Iniciado</source>
        <translation>Comienza con</translation>
    </message>
    <message>
        <source>Finalizado</source>
        <translation>Termina con</translation>
    </message>
    <message>
        <source>Contendo</source>
        <translation>Contiene</translation>
    </message>
    <message>
        <source>Modo de Pesquisa:</source>
        <translation>Modo de búsqueda:</translation>
    </message>
    <message>
        <source>Conteúdo</source>
        <translation>Contenido</translation>
    </message>
    <message>
        <source>Iniciado por</source>
        <translation>Comienza por</translation>
    </message>
    <message>
        <source>Finalizado por</source>
        <translation>Termina en</translation>
    </message>
    <message>
        <source>&amp;Pesquisar</source>
        <translation>&amp;Buscar</translation>
    </message>
    <message>
        <source>Erro no filtro!</source>
        <translation>¡Error en el filtro!</translation>
    </message>
    <message>
        <source>Pesquisa: a consulta tem %1 colunas; o máximo é %2.</source>
        <translation>Búsqueda: la consulta tiene %1 columnas; el máximo es %2.</translation>
    </message>
    <message>
        <source>Pesquisa: a consulta não pode ter uma coluna chamada SEL.</source>
        <translation>Búsqueda: la consulta no puede tener una columna llamada SEL.</translation>
    </message>
    <message>
        <source>Pesquisa: %1 %2 não está entre 1 e %3.</source>
        <translation>Búsqueda: %1 %2 no está entre 1 y %3.</translation>
    </message>
    <message>
        <source>Pesquisa: a coluna de resultado %1 não está entre 1 e %2.</source>
        <translation>Búsqueda: la columna de resultado %1 no está entre 1 y %2.</translation>
    </message>
    <message>
        <source>Pesquisa: a coluna %1 não está entre 1 e %2.</source>
        <translation>Búsqueda: la columna %1 no está entre 1 y %2.</translation>
    </message>
    <message>
        <source>Razão Social</source>
        <translation>Razón social</translation>
    </message>
    <message>
        <source>CGC</source>
        <translation>CGC</translation>
    </message>
    <message>
        <source>Código</source>
        <translation>Código</translation>
    </message>
    <message>
        <source>Código Empresa</source>
        <translation>Código de empresa</translation>
    </message>
    <message>
        <source>Descrição</source>
        <translation>Descripción</translation>
    </message>
    <message>
        <source>Sequencial</source>
        <translation>Secuencial</translation>
    </message>
    <message>
        <source>Mensagem</source>
        <translation>Mensaje</translation>
    </message>
    <message>
        <source>Copiar informações técnicas</source>
        <translation>Copiar información técnica</translation>
    </message>
    <message>
        <source>Fechar</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Inconsistências Contábeis</source>
        <translation>Inconsistencias contables</translation>
    </message>
    <message>
        <source>Imprimir o relatório</source>
        <translation>Imprimir el informe</translation>
    </message>
    <message>
        <source>Chave</source>
        <translation>Clave</translation>
    </message>
    <message>
        <source>Espécie</source>
        <translation>Especie</translation>
    </message>
    <message>
        <source>Documento</source>
        <translation>Documento</translation>
    </message>
    <message>
        <source>Total:,0</source>
        <translation>Total:,0</translation>
    </message>
    <message>
        <source>Relação Inconsistências Contabilização</source>
        <translation>Lista de inconsistencias de contabilización</translation>
    </message>
    <message>
        <source>Korva - Sistemas Corporativos - RB</source>
        <translation>Korva - Sistemas Corporativos - RB</translation>
    </message>
    <message>
        <source>Emissão:</source>
        <translation>Emisión:</translation>
    </message>
    <message>
        <source>Pag.:</source>
        <translation>Pág.:</translation>
    </message>
    <message>
        <source>O módulo já foi iniciado.</source>
        <translation>El módulo ya fue iniciado.</translation>
    </message>
    <message>
        <source>O módulo não está iniciado.</source>
        <translation>El módulo no está iniciado.</translation>
    </message>
    <message>
        <source>Data/hora do servidor é muito diferente do computador local.</source>
        <translation>La fecha/hora del servidor es muy diferente de la del equipo local.</translation>
    </message>
    <message>
        <source>Configurações de implantação não encontradas: não é possível habilitar o papel KORVA_USER.</source>
        <translation>No se encontró la configuración de implantación: no es posible habilitar el rol KORVA_USER.</translation>
    </message>
    <message>
        <source>A senha do papel KORVA_USER nas configurações de implantação está vazia ou é inválida.</source>
        <translation>La contraseña del rol KORVA_USER en la configuración de implantación está vacía o no es válida.</translation>
    </message>
    <message>
        <source>Nome de tabela ou coluna inválido: &quot;%1&quot;</source>
        <translation>Nombre de tabla o columna no válido: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>O servidor não informou a data e a hora.</source>
        <translation>El servidor no informó la fecha y la hora.</translation>
    </message>
    <message>
        <source>Tipo de dado inválido!</source>
        <translation>¡Tipo de dato no válido!</translation>
    </message>
    <message>
        <source>Consulta desconhecida: &apos;%1&apos;</source>
        <translation>Consulta desconocida: &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Instrução SQL &apos;%1&apos; não encontrada no módulo</source>
        <translation>Instrucción SQL &apos;%1&apos; no encontrada en el módulo</translation>
    </message>
    <message>
        <source>Pesquisa </source>
        <translation>Búsqueda </translation>
    </message>
    <message>
        <source>Este relatório não é gravado como planilha.</source>
        <translation>Este informe no se graba como hoja de cálculo.</translation>
    </message>
    <message>
        <source>A coluna %1 falta na consulta %2.</source>
        <translation>Falta la columna %1 en la consulta %2.</translation>
    </message>
    <message>
        <source>O relatório tem linhas demais para uma planilha (%1).</source>
        <translation>El informe tiene demasiadas líneas para una hoja de cálculo (%1).</translation>
    </message>
    <message>
        <source>Localizar:</source>
        <translation>Buscar:</translation>
    </message>
    <message>
        <source>Texto a localizar</source>
        <translation>Texto a buscar</translation>
    </message>
    <message>
        <source>Anterior</source>
        <translation>Anterior</translation>
    </message>
    <message>
        <source>Próxima</source>
        <translation>Siguiente</translation>
    </message>
    <message>
        <source>Localizar a ocorrência anterior (Shift+F3)</source>
        <translation>Buscar la coincidencia anterior (Mayús+F3)</translation>
    </message>
    <message>
        <source>Localizar a próxima ocorrência (F3)</source>
        <translation>Buscar la siguiente coincidencia (F3)</translation>
    </message>
    <message>
        <source>Fechar a busca (Esc)</source>
        <translation>Cerrar la búsqueda (Esc)</translation>
    </message>
    <message>
        <source>Texto não encontrado: "%1"</source>
        <translation>Texto no encontrado: "%1"</translation>
    </message>
    <message>
        <source>%1 de %2</source>
        <translation>%1 de %2</translation>
    </message>
    <message>
        <source>Ocorrência %1</source>
        <translation>Coincidencia %1</translation>
    </message>
    <message>
        <source>Fim do relatório: a busca continuou da primeira página. %1</source>
        <translation>Fin del informe: la búsqueda continuó desde la primera página. %1</translation>
    </message>
    <message>
        <source>Início do relatório: a busca continuou da última página. %1</source>
        <translation>Inicio del informe: la búsqueda continuó desde la última página. %1</translation>
    </message>
    <message>
        <source>Localizando "%1"</source>
        <translation>Buscando "%1"</translation>
    </message>
</context>
<context>
    <name>notaentrada_relatorios</name>
    <message>
        <source>(continuação)</source>
        <translation>(continuación)</translation>
    </message>
    <message>
        <source>Total por imposto</source>
        <translation>Total por impuesto</translation>
    </message>
    <message>
        <source>Relatório</source>
        <translation>Informe</translation>
    </message>
    <message>
        <source>Notas Entrada</source>
        <translation>Facturas de entrada</translation>
    </message>
    <message>
        <source>Entrada de Materiais</source>
        <translation>Entrada de materiales</translation>
    </message>
    <message>
        <source>Nenhuma nota de entrada atende aos filtros informados.</source>
        <translation>Ninguna factura de entrada cumple los filtros indicados.</translation>
    </message>
    <message>
        <source>Empresa:</source>
        <translation>Empresa:</translation>
    </message>
    <message>
        <source>Fornecedor:</source>
        <translation>Proveedor:</translation>
    </message>
    <message>
        <source>Período:</source>
        <translation>Período:</translation>
    </message>
    <message>
        <source>Nota:</source>
        <translation>Factura:</translation>
    </message>
    <message>
        <source>Categoria:</source>
        <translation>Categoría:</translation>
    </message>
    <message>
        <source>Conta Contábil:</source>
        <translation>Cta. contable:</translation>
    </message>
    <message>
        <source>&lt; Todas &gt;</source>
        <translation>&lt; Todas &gt;</translation>
    </message>
    <message>
        <source>&lt; Todos &gt;</source>
        <translation>&lt; Todos &gt;</translation>
    </message>
    <message>
        <source>%1 à %2</source>
        <translation>%1 a %2</translation>
    </message>
    <message>
        <source>VELDORIA Software</source>
        <translation>VELDORIA Software</translation>
    </message>
    <message>
        <source>Emissão</source>
        <translation>Emisión</translation>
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
        <translation>es</translation>
    </message>
    <message>
        <source>Total Geral</source>
        <translation>Total general</translation>
    </message>
    <message>
        <source>Data Entrada</source>
        <translation>Fecha entr.</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Fecha</translation>
    </message>
    <message>
        <source>Propriedade</source>
        <translation>Propiedad</translation>
    </message>
    <message>
        <source>NÚMERO NOTA</source>
        <translation>NÚMERO FACTURA</translation>
    </message>
    <message>
        <source>SÉRIE</source>
        <translation>SERIE</translation>
    </message>
    <message>
        <source>Número</source>
        <translation>Número</translation>
    </message>
    <message>
        <source>Série</source>
        <translation>Serie</translation>
    </message>
    <message>
        <source>Nota</source>
        <translation>Fact.</translation>
    </message>
    <message>
        <source>Fornecedor</source>
        <translation>Proveedor</translation>
    </message>
    <message>
        <source>Categoria</source>
        <translation>Categoría</translation>
    </message>
    <message>
        <source>Imposto</source>
        <translation>Impuesto</translation>
    </message>
    <message>
        <source>Base </source>
        <translation>Base </translation>
    </message>
    <message>
        <source>Aliq.</source>
        <translation>Alíc.</translation>
    </message>
    <message>
        <source>Isentas</source>
        <translation>Exentas</translation>
    </message>
    <message>
        <source>Outras</source>
        <translation>Otras</translation>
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
        <translation>Valor total</translation>
    </message>
    <message>
        <source>Custo Total</source>
        <translation>Costo total</translation>
    </message>
    <message>
        <source>Vencimentos:</source>
        <translation>Vencimientos:</translation>
    </message>
    <message>
        <source>Unitário</source>
        <translation>Unitario</translation>
    </message>
    <message>
        <source>Valor</source>
        <translation>Valor</translation>
    </message>
    <message>
        <source>Bem</source>
        <translation>Bien</translation>
    </message>
    <message>
        <source>Descrição</source>
        <translation>Descripción</translation>
    </message>
    <message>
        <source>Emp</source>
        <translation>Emp</translation>
    </message>
    <message>
        <source>Nat. Op.</source>
        <translation>Nat. Op.</translation>
    </message>
    <message>
        <source>Almox.</source>
        <translation>Almac.</translation>
    </message>
    <message>
        <source>Material</source>
        <translation>Material</translation>
    </message>
    <message>
        <source>Nome</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>Caixas/Peças</source>
        <translation>Cajas/Piezas</translation>
    </message>
    <message>
        <source>Quantidade</source>
        <translation>Cantidad</translation>
    </message>
    <message>
        <source>Und.</source>
        <translation>Ud.</translation>
    </message>
    <message>
        <source>Relação Inconsistências Contabilização</source>
        <translation>Lista de inconsistencias de contabilización</translation>
    </message>
    <message>
        <source>Empresa</source>
        <translation>Empresa</translation>
    </message>
    <message>
        <source>Chave</source>
        <translation>Clave</translation>
    </message>
    <message>
        <source>Espécie</source>
        <translation>Especie</translation>
    </message>
    <message>
        <source>Documento</source>
        <translation>Documento</translation>
    </message>
    <message>
        <source>Korva - Sistemas Corporativos - RB</source>
        <translation>Korva - Sistemas Corporativos - RB</translation>
    </message>
    <message>
        <source>Emissão:</source>
        <translation>Emisión:</translation>
    </message>
    <message>
        <source>Pag.:</source>
        <translation>Pág.:</translation>
    </message>
    <message>
        <source>Linha na nota</source>
        <translation>Línea de la nota</translation>
    </message>
    <message>
        <source>Usuário:</source>
        <translation>Usuario:</translation>
    </message>
    <message>
        <source>Notas</source>
        <translation>Notas</translation>
    </message>
    <message>
        <source>Filtros</source>
        <translation>Filtros</translation>
    </message>
    <message>
        <source>Vencimentos</source>
        <translation>Vencimientos</translation>
    </message>
    <message>
        <source>Patrimônio</source>
        <translation>Patrimonio</translation>
    </message>
    <message>
        <source>Vencimento</source>
        <translation>Vencimiento</translation>
    </message>
    <message>
        <source>CGC</source>
        <translation>CGC</translation>
    </message>
</context>
<context>
    <name>report</name>
    <message>
        <source>%1 (página %2)</source>
        <translation>%1 (página %2)</translation>
    </message>
    <message>
        <source>O perfil de cores sRGB não está disponível.</source>
        <translation>El perfil de color sRGB no está disponible.</translation>
    </message>
    <message>
        <source>%1: campo &apos;%2&apos; não encontrado</source>
        <translation>%1: campo &apos;%2&apos; no encontrado</translation>
    </message>
    <message>
        <source>(nenhuma impressora instalada)</source>
        <translation>(ninguna impresora instalada)</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>A impressora &quot;%1&quot; não foi encontrada.</source>
        <translation>No se encontró la impresora &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>A impressão em &quot;%1&quot; foi interrompida.</source>
        <translation>Se interrumpió la impresión en &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>A pasta &quot;%1&quot; não existe.</source>
        <translation>La carpeta &quot;%1&quot; no existe.</translation>
    </message>
    <message>
        <source>Anterior</source>
        <translation>Anterior</translation>
    </message>
    <message>
        <source>Arquivo</source>
        <translation>Archivo</translation>
    </message>
    <message>
        <source>Arquivo de relatório (RAF)</source>
        <translation>Archivo de informe (RAF)</translation>
    </message>
    <message>
        <source>Arquivos PDF (*.pdf)</source>
        <translation>Archivos PDF (*.pdf)</translation>
    </message>
    <message>
        <source>Arquivos de relatório (*.raf)</source>
        <translation>Archivos de informe (*.raf)</translation>
    </message>
    <message>
        <source>As páginas escolhidas não são de uma mesma execução do relatório.</source>
        <translation>Las páginas elegidas no son de una misma ejecución del informe.</translation>
    </message>
    <message>
        <source>Bandeja de papel desconhecida: &quot;%1&quot;.</source>
        <translation>Bandeja de papel desconocida: &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Cancelar</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Cópias</source>
        <translation>Copias</translation>
    </message>
    <message>
        <source>Esta execução do relatório foi substituída por uma execução mais recente.</source>
        <translation>Esta ejecución del informe fue reemplazada por una más reciente.</translation>
    </message>
    <message>
        <source>Fechar</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Gerando página %1 - %2</source>
        <translation>Generando página %1 - %2</translation>
    </message>
    <message>
        <source>Impressora</source>
        <translation>Impresora</translation>
    </message>
    <message>
        <source>Imprimindo - %1</source>
        <translation>Imprimiendo - %1</translation>
    </message>
    <message>
        <source>Imprimir</source>
        <translation>Imprimir</translation>
    </message>
    <message>
        <source>Imprimir - %1</source>
        <translation>Imprimir - %1</translation>
    </message>
    <message>
        <source>Imprimir em arquivo</source>
        <translation>Imprimir en archivo</translation>
    </message>
    <message>
        <source>Informe o nome do arquivo.</source>
        <translation>Indique el nombre del archivo.</translation>
    </message>
    <message>
        <source>Intervalo de páginas inválido: &quot;%1&quot;. Use, por exemplo, 1-3, 5.</source>
        <translation>Intervalo de páginas no válido: &quot;%1&quot;. Use, por ejemplo, 1-3, 5.</translation>
    </message>
    <message>
        <source>Intervalo:</source>
        <translation>Intervalo:</translation>
    </message>
    <message>
        <source>Largura da página</source>
        <translation>Ancho de página</translation>
    </message>
    <message>
        <source>Nenhum relatório está associado ao visualizador.</source>
        <translation>No hay ningún informe asociado al visor.</translation>
    </message>
    <message>
        <source>Nenhuma impressora está instalada. Para gerar o relatório, escolha imprimir em arquivo.</source>
        <translation>No hay ninguna impresora instalada. Para generar el informe, elija imprimir en archivo.</translation>
    </message>
    <message>
        <source>Nenhuma página do relatório está no intervalo escolhido.</source>
        <translation>Ninguna página del informe está en el intervalo elegido.</translation>
    </message>
    <message>
        <source>Nome:</source>
        <translation>Nombre:</translation>
    </message>
    <message>
        <source>Não foi possível abrir o arquivo &quot;%1&quot;: %2</source>
        <translation>No se pudo abrir el archivo &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>Não foi possível gravar o JSON: %1</source>
        <translation>No se pudo grabar el JSON: %1</translation>
    </message>
    <message>
        <source>Não foi possível gravar o arquivo &quot;%1&quot;.</source>
        <translation>No se pudo grabar el archivo &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Não foi possível gravar o arquivo &quot;%1&quot;: %2</source>
        <translation>No se pudo grabar el archivo &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>Não foi possível iniciar a impressão em &quot;%1&quot;.</source>
        <translation>No se pudo iniciar la impresión en &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Não há relatório para imprimir.</source>
        <translation>No hay informe para imprimir.</translation>
    </message>
    <message>
        <source>Número de cópias:</source>
        <translation>Número de copias:</translation>
    </message>
    <message>
        <source>O arquivo &quot;%1&quot; está danificado e não pode ser aberto.</source>
        <translation>El archivo &quot;%1&quot; está dañado y no se puede abrir.</translation>
    </message>
    <message>
        <source>O arquivo &quot;%1&quot; não é um arquivo de relatório.</source>
        <translation>El archivo &quot;%1&quot; no es un archivo de informe.</translation>
    </message>
    <message>
        <source>O arquivo &quot;%1&quot; é da versão %2 do formato de arquivo de relatório, que esta versão do programa não lê.</source>
        <translation>El archivo &quot;%1&quot; es de la versión %2 del formato de archivo de informe, que esta versión del programa no lee.</translation>
    </message>
    <message>
        <source>O gerador de relatórios precisa de uma aplicação gráfica em execução.</source>
        <translation>El generador de informes necesita una aplicación gráfica en ejecución.</translation>
    </message>
    <message>
        <source>O pipeline &apos;%1&apos; não tem conjunto de dados.</source>
        <translation>El pipeline &apos;%1&apos; no tiene conjunto de datos.</translation>
    </message>
    <message>
        <source>O relatório desta execução não existe mais.</source>
        <translation>El informe de esta ejecución ya no existe.</translation>
    </message>
    <message>
        <source>O relatório usa fontes demais (mais de %1).</source>
        <translation>El informe usa demasiadas fuentes (más de %1).</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>PDF</source>
        <translation>PDF</translation>
    </message>
    <message>
        <source>Page</source>
        <translation>Página</translation>
    </message>
    <message>
        <source>Primeira</source>
        <translation>Primera</translation>
    </message>
    <message>
        <source>Próxima</source>
        <translation>Siguiente</translation>
    </message>
    <message>
        <source>Página %1 - %2</source>
        <translation>Página %1 - %2</translation>
    </message>
    <message>
        <source>Página %1 de %2 - %3</source>
        <translation>Página %1 de %2 - %3</translation>
    </message>
    <message>
        <source>Página atual</source>
        <translation>Página actual</translation>
    </message>
    <message>
        <source>Página inteira</source>
        <translation>Página entera</translation>
    </message>
    <message>
        <source>Páginas</source>
        <translation>Páginas</translation>
    </message>
    <message>
        <source>Tamanho de papel inválido: %1 x %2 mm.</source>
        <translation>Tamaño de papel no válido: %1 x %2 mm.</translation>
    </message>
    <message>
        <source>Tipo:</source>
        <translation>Tipo:</translation>
    </message>
    <message>
        <source>Todas</source>
        <translation>Todas</translation>
    </message>
    <message>
        <source>ex.: 1-3, 5</source>
        <translation>p. ej.: 1-3, 5</translation>
    </message>
    <message>
        <source>Última</source>
        <translation>Última</translation>
    </message>
    <message>
        <source>Planilha (XLSX)</source>
        <translation>Hoja de cálculo (XLSX)</translation>
    </message>
    <message>
        <source>Planilhas (*.xlsx)</source>
        <translation>Hojas de cálculo (*.xlsx)</translation>
    </message>
    <message>
        <source>Este relatório não é gravado como planilha.</source>
        <translation>Este informe no se graba como hoja de cálculo.</translation>
    </message>
    <message>
        <source>Estas páginas não podem ser gravadas como planilha.</source>
        <translation>Estas páginas no se pueden grabar como hoja de cálculo.</translation>
    </message>
    <message>
        <source>A pasta de %1 não existe.</source>
        <translation>La carpeta de %1 no existe.</translation>
    </message>
    <message>
        <source>%1 é uma pasta, não um arquivo.</source>
        <translation>%1 es una carpeta, no un archivo.</translation>
    </message>
    <message>
        <source>Não foi possível criar o arquivo %1: %2</source>
        <translation>No se pudo crear el archivo %1: %2</translation>
    </message>
    <message>
        <source>Não foi possível criar o arquivo %1.</source>
        <translation>No se pudo crear el archivo %1.</translation>
    </message>
    <message>
        <source>Não foi possível gravar a planilha %1: %2</source>
        <translation>No se pudo grabar la hoja de cálculo %1: %2</translation>
    </message>
    <message>
        <source>Não foi possível gravar a planilha %1.</source>
        <translation>No se pudo grabar la hoja de cálculo %1.</translation>
    </message>
    <message>
        <source>A planilha %1 já foi gravada.</source>
        <translation>La hoja de cálculo %1 ya fue grabada.</translation>
    </message>
    <message>
        <source>Não foi possível criar a folha %1 da planilha.</source>
        <translation>No se pudo crear la hoja %1 de la hoja de cálculo.</translation>
    </message>
    <message>
        <source>Planilha inexistente: %1</source>
        <translation>Hoja inexistente: %1</translation>
    </message>
    <message>
        <source>Sem memória para os formatos da planilha.</source>
        <translation>Sin memoria para los formatos de la hoja de cálculo.</translation>
    </message>
    <message>
        <source>o nome é de um arquivo especial, não de um arquivo comum</source>
        <translation>el nombre es de un archivo especial, no de un archivo común</translation>
    </message>
    <message>
        <source>a cota de disco do usuário se esgotou</source>
        <translation>se agotó la cuota de disco del usuario</translation>
    </message>
    <message>
        <source>a pasta de rede não está mais disponível</source>
        <translation>la carpeta de red ya no está disponible</translation>
    </message>
    <message>
        <source>a pasta ou o arquivo não existe</source>
        <translation>la carpeta o el archivo no existe</translation>
    </message>
    <message>
        <source>arquivos abertos demais</source>
        <translation>demasiados archivos abiertos</translation>
    </message>
    <message>
        <source>erro %1 do sistema (%2)</source>
        <translation>error %1 del sistema (%2)</translation>
    </message>
    <message>
        <source>erro de entrada e saída no disco</source>
        <translation>error de entrada y salida en el disco</translation>
    </message>
    <message>
        <source>falta memória</source>
        <translation>falta memoria</translation>
    </message>
    <message>
        <source>não há espaço livre no disco</source>
        <translation>no hay espacio libre en el disco</translation>
    </message>
    <message>
        <source>o arquivo está em uso</source>
        <translation>el archivo está en uso</translation>
    </message>
    <message>
        <source>o arquivo ficaria maior do que o sistema permite</source>
        <translation>el archivo sería mayor de lo que el sistema permite</translation>
    </message>
    <message>
        <source>o arquivo temporário ficou em outro disco</source>
        <translation>el archivo temporal quedó en otro disco</translation>
    </message>
    <message>
        <source>o caminho tem ligações simbólicas demais</source>
        <translation>la ruta tiene demasiados enlaces simbólicos</translation>
    </message>
    <message>
        <source>o disco só permite leitura</source>
        <translation>el disco es de solo lectura</translation>
    </message>
    <message>
        <source>o nome é de um dispositivo, não de um arquivo</source>
        <translation>el nombre es de un dispositivo, no de un archivo</translation>
    </message>
    <message>
        <source>o nome é de uma pasta</source>
        <translation>el nombre es de una carpeta</translation>
    </message>
    <message>
        <source>o nome é longo demais</source>
        <translation>el nombre es demasiado largo</translation>
    </message>
    <message>
        <source>o sistema de arquivos não aceita esta operação</source>
        <translation>el sistema de archivos no acepta esta operación</translation>
    </message>
    <message>
        <source>permissão negada</source>
        <translation>permiso denegado</translation>
    </message>
    <message>
        <source>uma parte do caminho não é uma pasta</source>
        <translation>una parte de la ruta no es una carpeta</translation>
    </message>
    <message>
        <source>A fonte &quot;%1&quot; não está instalada.</source>
        <translation>La fuente &quot;%1&quot; no está instalada.</translation>
    </message>
    <message>
        <source>A fonte &quot;%1&quot; não pode ser incluída no PDF.</source>
        <translation>La fuente &quot;%1&quot; no puede incluirse en el PDF.</translation>
    </message>
    <message>
        <source>Sem memória para incluir a fonte no PDF.</source>
        <translation>Sin memoria para incluir la fuente en el PDF.</translation>
    </message>
    <message>
        <source>A página %1 já foi gravada e descartada desta execução.</source>
        <translation>La página %1 ya fue grabada y descartada de esta ejecución.</translation>
    </message>
    <message>
        <source>Falha ao compactar o PDF.</source>
        <translation>Error al comprimir el PDF.</translation>
    </message>
    <message>
        <source>Não foi possível gravar o PDF: %1</source>
        <translation>No fue posible grabar el PDF: %1</translation>
    </message>
    <message>
        <source>Sem memória para compactar o PDF.</source>
        <translation>Sin memoria para comprimir el PDF.</translation>
    </message>
    <message>
        <source>Orientação</source>
        <translation>Orientación</translation>
    </message>
    <message>
        <source>Retrato</source>
        <translation>Vertical</translation>
    </message>
    <message>
        <source>Paisagem</source>
        <translation>Horizontal</translation>
    </message>
    <message>
        <source>Gerando páginas - %1</source>
        <translation>Generando páginas - %1</translation>
    </message>
    <message>
        <source>%1 linhas gravadas</source>
        <translation>%1 filas grabadas</translation>
    </message>
    <message>
        <source>Página %1 de %2</source>
        <translation>Página %1 de %2</translation>
    </message>
    <message>
        <source>%1 páginas geradas</source>
        <translation>%1 páginas generadas</translation>
    </message>
    <message>
        <source>A impressora "%1" recusou o trabalho: %2</source>
        <translation>La impresora "%1" rechazó el trabajo: %2</translation>
    </message>
</context>
<context>
    <name>ui</name>
    <message>
        <source>Erro desconhecido.</source>
        <translation>Error desconocido.</translation>
    </message>
</context>
</TS>
