/*
 * Generates a reproducible set of purchase invoices, with the companies, suppliers, materials and
 * payables around them, and writes it row by row through a sink. Each table has an Insert, which
 * collects one row's values in column order and hands them to a DemoTableSink; SqliteRowSink
 * implements that with a prepared statement per table. All random choices come from one seeded
 * Random, so the order of the draws is part of the result. Master tables are filled first, and
 * their codes are kept in vectors from which the invoice loop picks.
 */
#include "platform/server/DemoData.h"

#include "platform/server/Admin.h"
#include "platform/server/OraError.h"
#include "platform/server/SessionState.h"

#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QSet>
#include <QStringList>
#include <cmath>
#include <optional>
#include <sqlite3.h>
#include <vector>

namespace server {

// Paints each pixel from its coordinates alone and returns the image as BMP bytes. Only the height
// sets the disc: at 240 x 90 its centre is (49, 45) and its radius 37, so the width has to leave
// room for the bars to its right.
QByteArray makeLogo(int width, int height, const QColor& base, const QColor& accent, int variant)
{
    QImage image(width, height, QImage::Format_RGB888);
    const int cx = height / 2 + 4, cy = height / 2, r = height / 2 - 8;
    for (int y = 0; y < height; ++y) {
        // QImage pads its rows to a multiple of four bytes, so the row pointer is fetched anew for
        // each y instead of being advanced by 3 * width.
        uchar* line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // A soft horizontal gradient of the base colour.
            const double t = double(x) / std::max(1, width - 1);
            // The left edge shows the pure base colour and the right edge 65 % of it plus 35 %
            // white: a red of 24 ends at 24 * 0.65 + 89.25, cut to 104. The max(1, ...) above
            // keeps a one-pixel-wide image from dividing by zero.
            int red = int(base.red() * (1.0 - 0.35 * t) + 255 * 0.35 * t);
            int green = int(base.green() * (1.0 - 0.35 * t) + 255 * 0.35 * t);
            int blue = int(base.blue() * (1.0 - 0.35 * t) + 255 * 0.35 * t);
            const int dx = x - cx, dy = y - cy;
            const bool inDisc = dx * dx + dy * dy <= r * r;
            bool mark = false;
            // The caller passes the company code as variant, so codes 1, 2 and 3 give the diamond,
            // the arch and the striped disc.
            switch (variant % 3) {
            case 0: mark = inDisc && ((x + y) / 6) % 2 == 0; break;           // striped disc
            case 1: mark = inDisc && std::abs(dx) + std::abs(dy) < r; break;    // diamond
            default: mark = inDisc && (dy < 0 || std::abs(dx) < r / 3); break;  // arch
            }
            // Three bars standing for the name.
            const bool bars = x > height + 10 && x < width - 12
                && ((y > height / 4 && y < height / 4 + 10) || (y > height / 2 && y < height / 2 + 6 && x < width * 3 / 4)
                    || (y > 3 * height / 4 - 4 && y < 3 * height / 4 + 2 && x < width * 2 / 3));
            if (mark || bars) {
                red = accent.red();
                green = accent.green();
                blue = accent.blue();
            }
            line[3 * x] = uchar(red);
            line[3 * x + 1] = uchar(green);
            line[3 * x + 2] = uchar(blue);
        }
    }
    // QBuffer writes into bytes without owning it, so bytes has to be declared first and outlive
    // the buffer.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

namespace {

// Deterministic random numbers (SplitMix64 seeding a xorshift generator), the
// same on every platform for a seed.
class Random {
public:
    // SplitMix64 scrambles the seed so that neighbouring seeds start far apart. The final | 1
    // keeps the state from being zero, a value the xorshift steps in next() could not leave again.
    explicit Random(quint64 seed)
    {
        quint64 z = seed + 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        m_state = (z ^ (z >> 31)) | 1;
    }
    // Every draw goes through here and advances the single state. An added, dropped or moved draw
    // therefore changes all the data generated after it for the same seed.
    quint64 next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return m_state;
    }
    // Yields 0 to n - 1. For n <= 0 it returns 0 without touching the state, so such a call does
    // not shift the later draws.
    int below(int n) { return n <= 0 ? 0 : int(next() % quint64(n)); }
    // Both ends are included: between(1, 3) is 1 + below(3), so 1, 2 or 3. With hi below lo it
    // returns lo.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // Keeps the top 53 bits, as many as a double's significand holds, and scales them by 2^-53.
    // The result is in [0, 1), with 1 itself excluded, so chance(0) is false and chance(1) is
    // true.
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
    bool chance(double p) { return unit() < p; }
    // The list must not be empty, because below(0) would still yield index 0. The reference points
    // into v and lasts only as long as v does.
    template <typename T>
    const T& pick(const std::vector<T>& v) { return v[size_t(below(int(v.size())))]; }
    // Returns an index with a probability proportional to its weight, by walking x down through
    // the weights. With {85, 10, 5} and x = 90, the first weight leaves 5, which is below 10, so
    // the index is 1. The last return is reached when the weights add up to zero.
    int weighted(const std::vector<int>& weights)
    {
        int total = 0;
        for (int w : weights)
            total += w;
        int x = below(total);
        for (size_t i = 0; i < weights.size(); ++i) {
            if (x < weights[i])
                return int(i);
            x -= weights[i];
        }
        return int(weights.size()) - 1;
    }

private:
    quint64 m_state;
};

// Brings amounts to two decimals, halves away from zero. Values are rounded before they are stored
// or added to totals, so that sums are built from the stored figures.
double round2(double v) { return std::round(v * 100.0) / 100.0; }

// Text in this form sorts in date order, and the fixed midnight gives date columns one uniform
// shape.
QString isoDate(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"); }

// One insert statement's rows, value by value, into whatever sink takes them.
class Insert {
public:
    // Takes only the table name and the column list from the statement and asks the sink for a
    // matching table. The VALUES part is ignored, since the sink decides how to write its rows.
    // The first pair of parentheses has to be the column list.
    Insert(DemoRowSink& sink, const QString& sql)
    {
        // "INSERT INTO SCHEMA.TABLE (A, B, ...) VALUES (?, ...)"
        const int open = int(sql.indexOf(QLatin1Char('('))), close = int(sql.indexOf(QLatin1Char(')')));
        // 12 is the length of "INSERT INTO ", so the statement must begin with exactly that text,
        // with single spaces.
        const QString table = sql.mid(12, open - 12).trimmed();
        QStringList columns;
        for (const QString& c : sql.mid(open + 1, close - open - 1).split(QLatin1Char(',')))
            columns << c.trimmed();
        m_table = sink.table(table, columns);
        m_row.reserve(size_t(columns.size()));
    }
    // The typed setters append one value and return the object, so a row reads as a chain closed
    // by run(). Values match columns by position alone: the chain needs one call per column, in
    // the order of the column list.
    Insert& i(qint64 v) { m_row.emplace_back(v); return *this; }
    // Whole numbers are passed on as integers, so 3.0 is stored as 3 while 2.35 stays a double.
    // Below 1e15 the conversion to qint64 is exact; larger values, infinities and NaN remain
    // doubles.
    Insert& d(double v)
    {
        if (std::floor(v) == v && std::fabs(v) < 1e15)
            m_row.emplace_back(qint64(v));
        else
            m_row.emplace_back(v);
        return *this;
    }
    // An empty string becomes NULL, as in Oracle. The generator relies on this for optional texts:
    // a cleared tax number or a trade name left empty needs no special case.
    Insert& t(const QString& v)
    {
        if (v.isEmpty())
            return null();
        m_row.emplace_back(v);
        return *this;
    }
    Insert& date(const QDate& v) { m_row.emplace_back(DemoDate{v}); return *this; }
    // Empty bytes become NULL too, which is how a company without a logo is written.
    Insert& b(const QByteArray& v)
    {
        if (v.isEmpty())
            return null();
        m_row.emplace_back(v);
        return *this;
    }
    Insert& null() { m_row.emplace_back(std::monostate{}); return *this; }
    // The optional setters still append a value when there is none, because skipping the call
    // would shift the rest of the row by one column.
    Insert& oi(const std::optional<qint64>& v) { return v ? i(*v) : null(); }
    Insert& od(const std::optional<double>& v) { return v ? d(*v) : null(); }
    Insert& odate(const std::optional<QDate>& v) { return v ? date(*v) : null(); }
    // Sends the row and empties it, so the same object can start the next one. Without the clear,
    // the next row would begin with this row's values.
    void run()
    {
        m_table->row(m_row);
        m_row.clear();
    }

private:
    std::unique_ptr<DemoTableSink> m_table;
    DemoRow m_row;
};

// The embedded server's sink: a prepared insert per table.
class SqliteRowSink final : public DemoRowSink {
public:
    // The connection is borrowed: it must outlive the sink and the tables made from it, and none
    // of them closes it.
    explicit SqliteRowSink(sqlite3* db) : m_db(db) {}

    std::unique_ptr<DemoTableSink> table(const QString& name, const QStringList& columns) override
    {
        class Table final : public DemoTableSink {
        public:
            // If preparing fails, the constructor throws and the destructor does not run. Nothing
            // leaks, since SQLite leaves the statement pointer null on error.
            Table(sqlite3* db, const QString& sql) : m_db(db)
            {
                if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &m_st, nullptr) != SQLITE_OK)
                    fail();
            }
            ~Table() override { sqlite3_finalize(m_st); }
            void row(const DemoRow& values) override
            {
                // SQLite numbers its parameters from 1, not 0.
                int index = 1;
                for (const DemoValue& v : values) {
                    if (const auto* n = std::get_if<qint64>(&v))
                        sqlite3_bind_int64(m_st, index, *n);
                    else if (const auto* f = std::get_if<double>(&v))
                        sqlite3_bind_double(m_st, index, *f);
                    else if (const auto* t = std::get_if<QString>(&v)) {
                        const QByteArray u = t->toUtf8();
                        // SQLITE_TRANSIENT makes SQLite copy the bytes at once. That is needed
                        // because u is gone at the end of this branch, before the statement is
                        // stepped.
                        sqlite3_bind_text(m_st, index, u.constData(), int(u.size()), SQLITE_TRANSIENT);
                    } else if (const auto* d = std::get_if<DemoDate>(&v)) {
                        const QByteArray u = isoDate(d->date).toUtf8();
                        sqlite3_bind_text(m_st, index, u.constData(), int(u.size()), SQLITE_TRANSIENT);
                    } else if (const auto* b = std::get_if<QByteArray>(&v))
                        sqlite3_bind_blob(m_st, index, b->constData(), int(b->size()), SQLITE_TRANSIENT);
                    else
                        sqlite3_bind_null(m_st, index);
                    ++index;
                }
                // An INSERT yields no rows, so SQLITE_DONE is its only success. The failure is
                // raised before the reset, while the connection still holds the error code and
                // message of this step.
                const int rc = sqlite3_step(m_st);
                if (rc != SQLITE_DONE)
                    fail();
                // A stepped statement refuses new bindings until it is reset. The reset keeps the
                // old ones, so they are cleared separately to let nothing carry over into the next
                // row.
                sqlite3_reset(m_st);
                sqlite3_clear_bindings(m_st);
            }

        private:
            [[noreturn]] void fail() { throw mapSqliteError(sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)), nullptr); }
            sqlite3* m_db;
            sqlite3_stmt* m_st = nullptr;
        };
        // Builds one placeholder per column, so three columns give VALUES (?,?,?) and the count
        // follows the column list by itself. The arg() overload with several arguments replaces
        // all the markers in one pass, so a marker inside an inserted text would not be expanded
        // again.
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        return std::make_unique<Table>(m_db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(name, columns.join(QStringLiteral(", ")), marks.join(QLatin1Char(','))));
    }

private:
    sqlite3* m_db;
};

// Draws eight digits, appends the fixed 0001 and computes two check digits modulo 11. For 1 1 2 2
// 2 3 3 3 the first weighted sum is 102, remainder 3, so the digit is 11 - 3 = 8; the second sum
// is 120, remainder 10, so the digit is 1. The text ends in /0001-81.
QString cnpj(Random& rng)
{
    std::vector<int> d;
    for (int i = 0; i < 8; ++i)
        d.push_back(rng.below(10));
    d.insert(d.end(), {0, 0, 0, 1});
    // Captures d by reference, so the second call already sees the first check digit; the two
    // push_back calls cannot change places. Remainders 0 and 1 would give 11 and 10, which are not
    // single digits, and count as 0.
    auto digit = [&](const std::vector<int>& weights) {
        int sum = 0;
        for (size_t i = 0; i < weights.size(); ++i)
            sum += d[i] * weights[i];
        const int r = sum % 11;
        return r < 2 ? 0 : 11 - r;
    };
    d.push_back(digit({5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    d.push_back(digit({6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    QString s;
    for (int x : d)
        s += QString::number(x);
    return s.left(2) + QLatin1Char('.') + s.mid(2, 3) + QLatin1Char('.') + s.mid(5, 3) + QLatin1Char('/') + s.mid(8, 4)
        + QLatin1Char('-') + s.mid(12, 2);
}

// Draws nine digits and computes two check digits. For 123456789 the weights 10 down to 2 give
// 210, and 2100 % 11 = 10 becomes 0; the weights 11 down to 2 over ten digits then give 255, and
// 2550 % 11 = 9. The result is 123.456.789-09.
QString cpf(Random& rng)
{
    std::vector<int> d;
    for (int i = 0; i < 9; ++i)
        d.push_back(rng.below(10));
    for (int k = 0; k < 2; ++k) {
        int sum = 0;
        // n is taken anew in each round, so the second round includes the first check digit and
        // its weights start one higher.
        const int n = int(d.size());
        for (int i = 0; i < n; ++i)
            sum += d[size_t(i)] * (n + 1 - i);
        const int r = sum * 10 % 11;
        d.push_back(r == 10 ? 0 : r);
    }
    QString s;
    for (int x : d)
        s += QString::number(x);
    return s.left(3) + QLatin1Char('.') + s.mid(3, 3) + QLatin1Char('.') + s.mid(6, 3) + QLatin1Char('-') + s.mid(9, 2);
}

// The city names hold accents and are read as UTF-8, while uf is plain ASCII and is read as
// Latin-1. New entries have to keep to this.
struct Place {
    const char* city;
    const char* uf;
};

const std::vector<Place> kPlaces = {
    {"Cascavel", "PR"}, {"Toledo", "PR"}, {"Maringá", "PR"}, {"Londrina", "PR"}, {"Curitiba", "PR"}, {"Guarapuava", "PR"},
    {"Francisco Beltrão", "PR"}, {"Chapecó", "SC"}, {"Joinville", "SC"}, {"Concórdia", "SC"}, {"Passo Fundo", "RS"},
    {"Porto Alegre", "RS"}, {"Campinas", "SP"}, {"São Paulo", "SP"}, {"Dourados", "MS"}, {"Uberlândia", "MG"},
};

// Links an invoice category to the materials it may contain. The kind also decides how many
// variants a material gets, the quantities of some items, the warehouse and whether fixed assets
// are created.
enum class MatKind { Insumo, Embalagem, Consumo, Ativo, Combustivel, Servico };

// The price is only a starting point: variants raise it in steps, and an invoice item then varies
// it by up to 15 % either way.
struct MaterialBase {
    const char* name;
    const char* unit;
    MatKind kind;
    double price;
};

// A kind named by a category needs at least one entry here, or an invoice of that category would
// have no material to pick. The order counts as well: codes are handed out along this list, so an
// entry inserted in the middle renumbers the ones after it.
const std::vector<MaterialBase> kMaterials = {
    {"MILHO EM GRÃOS", "SC", MatKind::Insumo, 68.5},       {"SOJA EM GRÃOS", "SC", MatKind::Insumo, 132.0},
    {"FARELO DE SOJA", "T", MatKind::Insumo, 2150.0},      {"LEITE CRU REFRIGERADO", "L", MatKind::Insumo, 2.35},
    {"SAL MINERAL", "KG", MatKind::Insumo, 3.9},           {"NÚCLEO PARA RAÇÃO", "KG", MatKind::Insumo, 6.75},
    {"SUÍNO PARA ABATE", "KG", MatKind::Insumo, 7.2},      {"FRANGO VIVO", "KG", MatKind::Insumo, 5.1},
    {"TRIGO EM GRÃOS", "SC", MatKind::Insumo, 84.0},       {"CALCÁRIO AGRÍCOLA", "T", MatKind::Insumo, 145.0},
    {"EMBALAGEM CARTONADA 1L", "UN", MatKind::Embalagem, 0.42}, {"FILME STRETCH", "KG", MatKind::Embalagem, 14.8},
    {"CAIXA DE PAPELÃO ONDULADO", "UN", MatKind::Embalagem, 2.1}, {"ETIQUETA ADESIVA", "CX", MatKind::Embalagem, 38.0},
    {"BANDEJA DE ISOPOR", "CX", MatKind::Embalagem, 61.0}, {"SACARIA DE RÁFIA", "UN", MatKind::Embalagem, 1.35},
    {"LUVA NITRÍLICA", "CX", MatKind::Consumo, 42.9},      {"PAPEL A4", "CX", MatKind::Consumo, 289.0},
    {"DETERGENTE ALCALINO", "L", MatKind::Consumo, 11.4},  {"SODA CÁUSTICA", "KG", MatKind::Consumo, 6.3},
    {"ÁCIDO PERACÉTICO", "L", MatKind::Consumo, 18.2},     {"PARAFUSO SEXTAVADO", "PC", MatKind::Consumo, 0.85},
    {"ROLAMENTO 6205", "PC", MatKind::Consumo, 27.5},      {"CORREIA EM V", "PC", MatKind::Consumo, 36.0},
    {"BOTA DE BORRACHA", "PC", MatKind::Consumo, 54.0},    {"UNIFORME DE BRIM", "PC", MatKind::Consumo, 79.9},
    {"CABO ELÉTRICO 4MM", "M", MatKind::Consumo, 4.6},     {"TONER PARA IMPRESSORA", "UN", MatKind::Consumo, 310.0},
    {"TRATOR AGRÍCOLA", "UN", MatKind::Ativo, 385000.0},   {"NOTEBOOK", "UN", MatKind::Ativo, 4890.0},
    {"BALANÇA RODOVIÁRIA", "UN", MatKind::Ativo, 92000.0}, {"EMPILHADEIRA", "UN", MatKind::Ativo, 148000.0},
    {"MOTOR ELÉTRICO 10CV", "UN", MatKind::Ativo, 6200.0}, {"BOMBA CENTRÍFUGA", "UN", MatKind::Ativo, 8750.0},
    {"RESFRIADOR DE LEITE", "UN", MatKind::Ativo, 23500.0}, {"CADEIRA DE ESCRITÓRIO", "UN", MatKind::Ativo, 890.0},
    {"ÓLEO DIESEL S10", "L", MatKind::Combustivel, 6.15},  {"GASOLINA COMUM", "L", MatKind::Combustivel, 5.89},
    {"LUBRIFICANTE 15W40", "L", MatKind::Combustivel, 24.0}, {"GRAXA DE LÍTIO", "KG", MatKind::Combustivel, 31.5},
    {"FRETE RODOVIÁRIO", "UN", MatKind::Servico, 1850.0},  {"MANUTENÇÃO DE EQUIPAMENTO", "UN", MatKind::Servico, 960.0},
    {"ANÁLISE LABORATORIAL", "UN", MatKind::Servico, 145.0}, {"SERVIÇO DE DEDETIZAÇÃO", "UN", MatKind::Servico, 720.0},
};

// The empty first suffix keeps the plain material name. The position is also the price step, so
// the sixth variant costs 40 % more than the first.
const std::vector<const char*> kVariants = {"", " - LINHA PADRÃO", " - LINHA PREMIUM", " - IMPORTADO", " - REFORÇADO", " - ECONÔMICO"};

} // namespace

// Table sinks are held and deleted through unique_ptr<DemoTableSink>, so a derived destructor,
// such as the one that finalizes the SQLite statement, is reached through this virtual one.
DemoTableSink::~DemoTableSink() = default;
DemoRowSink::~DemoRowSink() = default;

// Runs the general generator on the admin session's own connection. The sink lives only for this
// call, and neither overload begins or commits a transaction itself.
DemoSummary generateDemoData(AdminSession& admin, quint64 seed, int invoiceCount)
{
    SqliteRowSink sink(admin.handle());
    return generateDemoData(sink, seed, invoiceCount);
}

DemoSummary generateDemoData(DemoRowSink& db, quint64 seed, int invoiceCount)
{
    // The one source of randomness below: the same seed and invoiceCount repeat the same rows. No
    // clock is read either; the dates are fixed further down.
    Random rng(seed);
    DemoSummary summary;

    // Companies; the last one has no logo.
    struct Company {
        // Also the base of derived keys: warehouses and cost objects are numbered from code * 100.
        qint64 code;
        const char* name;
        const char* fantasia;
        const char* city;
        const char* uf;
        QColor base, accent;
    };
    // The invoice loop chooses among these by position with four weights, so a change to the list
    // needs a matching change there.
    const std::vector<Company> companies = {
        {1, "Cooperativa Agroindustrial Veldoria Ltda", "Veldoria Coop", "Cascavel", "PR", QColor(24, 70, 140), QColor(250, 200, 40)},
        {2, "Laticínios Vale Verde S.A.", "Vale Verde", "Chapecó", "SC", QColor(30, 120, 60), QColor(255, 255, 255)},
        {3, "Frigorífico São Bento Ltda", "São Bento", "Toledo", "PR", QColor(150, 30, 40), QColor(240, 240, 230)},
        {4, "Armazéns Gerais Boa Esperança Ltda", "Boa Esperança", "Maringá", "PR", QColor(90, 90, 90), QColor(200, 160, 60)},
    };
    {
        Insert ins(db, QStringLiteral("INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC, "
                                      "INSCRICAO_ESTADUAL, CIDADE, UF, LOGOTIPO) VALUES (?,?,?,?,?,?,?,?)"));
        for (const Company& c : companies) {
            const QByteArray logo = c.code == 4 ? QByteArray() : makeLogo(240, 90, c.base, c.accent, int(c.code));
            // 9000000000 does not fit in 32 bits, hence the LL; the drawn part is small enough to
            // keep the number at ten digits.
            ins.i(c.code).t(QString::fromUtf8(c.name)).t(QString::fromUtf8(c.fantasia)).t(cnpj(rng))
                .t(QString::number(9000000000LL + rng.below(99999999))).t(QString::fromUtf8(c.city)).t(QString::fromUtf8(c.uf))
                .b(logo).run();
            summary.companies << c.code;
        }
    }

    // Tax types; Cofins (4) has no description row, as on the suite's servers.
    {
        // Tax lines of type 4 are still generated further down, so a query that inner-joins this
        // table loses them.
        Insert ins(db, QStringLiteral("INSERT INTO KORVA_FIS.TIPO_IMPOSTO (CODIGO_TIPO_IMPOSTO, DESCRICAO) VALUES (?,?)"));
        ins.i(1).t(QStringLiteral("ICMS")).run();
        ins.i(2).t(QStringLiteral("IPI")).run();
        ins.i(3).t(QStringLiteral("PIS")).run();
        ins.i(5).t(QStringLiteral("ICMS ST")).run();
        ins.i(6).t(QStringLiteral("ISS")).run();
    }

    // Natures of operation (CFOP).
    const std::vector<std::pair<int, const char*>> natures = {
        {1101, "Compra para industrialização"}, {1102, "Compra para comercialização"},
        {1201, "Devolução de venda de produção do estabelecimento"}, {1551, "Compra de bem para o ativo imobilizado"},
        {1556, "Compra de material para uso ou consumo"}, {1653, "Compra de combustível ou lubrificante por consumidor final"},
        {1949, "Outra entrada de mercadoria ou prestação de serviço não especificada"},
        {2101, "Compra para industrialização (interestadual)"}, {2102, "Compra para comercialização (interestadual)"},
        {2551, "Compra de bem para o ativo imobilizado (interestadual)"}, {2556, "Compra de material para uso ou consumo (interestadual)"},
        {2653, "Compra de combustível ou lubrificante (interestadual)"}, {2949, "Outra entrada não especificada (interestadual)"},
    };
    {
        // Each purchase code has its interstate twin 1000 higher, such as 1101 and 2101, because
        // the tax lines derive one from the other. 1201 has no twin, which is why the return
        // category is left out of that shift.
        Insert ins(db, QStringLiteral("INSERT INTO KORVA_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, DESCRICAO) VALUES (?,?)"));
        for (const auto& [code, name] : natures)
            ins.i(code).t(QString::fromUtf8(name)).run();
    }

    // Invoice categories; 5 is the return category.
    struct Category {
        int code;
        const char* name;
        // Written to the table and also read in the loop: a category marked 1 does not get
        // customer returns recorded against it.
        int devolucao;
        int nature; // intrastate CFOP; interstate adds 1000
        MatKind kind;
        // The weights add up to 100, so they read as the percentage of invoices in each category.
        int weight;
    };
    const std::vector<Category> categories = {
        {1, "Compra para industrialização", 0, 1101, MatKind::Insumo, 25},
        {2, "Compra para comercialização", 0, 1102, MatKind::Embalagem, 18},
        {3, "Material de uso e consumo", 0, 1556, MatKind::Consumo, 20},
        {4, "Ativo imobilizado", 0, 1551, MatKind::Ativo, 5},
        {5, "Devolução de venda", 1, 1201, MatKind::Insumo, 3},
        {6, "Entrada de produção rural", 0, 1101, MatKind::Insumo, 13},
        {7, "Serviços tomados", 0, 1949, MatKind::Servico, 8},
        {8, "Combustíveis e lubrificantes", 0, 1653, MatKind::Combustivel, 8},
    };
    // Filled in the same order as categories, so an index drawn from these weights is also the
    // position of the category. The later rules test the category's code instead, which is one
    // higher than that position.
    std::vector<int> categoryWeights;
    {
        Insert ins(db, QStringLiteral("INSERT INTO KORVA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, DEVOLUCAO) VALUES (?,?,?)"));
        for (const Category& c : categories) {
            ins.i(c.code).t(QString::fromUtf8(c.name)).i(c.devolucao).run();
            categoryWeights.push_back(c.weight);
        }
    }

    // Units and materials.
    {
        Insert ins(db, QStringLiteral("INSERT INTO KORVA_MAT.UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) VALUES (?,?)"));
        // Has to cover the units used in kMaterials, since the material rows refer to these codes.
        const std::vector<std::pair<const char*, const char*>> units = {
            {"UN", "Unidade"}, {"KG", "Quilograma"}, {"L", "Litro"}, {"CX", "Caixa"}, {"SC", "Saco 60 kg"},
            {"M", "Metro"}, {"PC", "Peça"}, {"T", "Tonelada"}};
        for (const auto& [u, name] : units)
            ins.t(QString::fromLatin1(u)).t(QString::fromUtf8(name)).run();
    }
    struct Material {
        qint64 code;
        QString name;
        QString unit;
        MatKind kind;
        double price;
    };
    // Complete after the block below and not changed afterwards. Invoice items hold pointers into
    // it, so growing it later would leave them dangling.
    std::vector<Material> materials;
    {
        Insert ins(db, QStringLiteral("INSERT INTO KORVA_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA) VALUES (?,?,?)"));
        qint64 code = 1001;
        for (const MaterialBase& m : kMaterials) {
            // Assets and services get two variants and the other kinds all six, which keeps
            // improbable names out of the list.
            const int variants = m.kind == MatKind::Ativo || m.kind == MatKind::Servico ? 2 : int(kVariants.size());
            for (int v = 0; v < variants; ++v) {
                // Each variant step adds 8 % of the base price: 68.5 at v = 2 becomes 68.5 * 1.16
                // = 79.46.
                Material mat{code++, QString::fromUtf8(m.name) + QString::fromUtf8(kVariants[size_t(v)]), QString::fromLatin1(m.unit),
                             m.kind, m.price * (1.0 + 0.08 * v)};
                ins.i(mat.code).t(mat.name).t(mat.unit).run();
                materials.push_back(mat);
            }
        }
    }
    // Returns positions in materials, not material codes. The result is in list order, so a given
    // draw maps to the same material on each run.
    auto materialsOf = [&](MatKind kind) {
        std::vector<size_t> out;
        for (size_t i = 0; i < materials.size(); ++i)
            if (materials[i].kind == kind)
                out.push_back(i);
        return out;
    };

    // Warehouses, two per company.
    {
        Insert ins(db, QStringLiteral("INSERT INTO KORVA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, DESCRICAO, CODIGO_EMPRESA) VALUES (?,?,?)"));
        for (const Company& c : companies) {
            // The last digit marks the role: 1 for the central warehouse, 2 for maintenance. The
            // item code below rebuilds these numbers by the same formula instead of looking them
            // up, so both places must agree.
            ins.i(c.code * 100 + 1).t(QStringLiteral("Almoxarifado Central - ") + QString::fromUtf8(c.fantasia)).i(c.code).run();
            ins.i(c.code * 100 + 2).t(QStringLiteral("Almoxarifado de Manutenção - ") + QString::fromUtf8(c.fantasia)).i(c.code).run();
        }
    }

    // Commitments and cost objects.
    const std::vector<const char*> commitmentTopics = {
        "Manutenção da frota", "Reforma do armazém", "Aquisição de insumos", "Ampliação da fábrica de ração",
        "Modernização do laticínio", "Câmaras frias", "Tecnologia da informação", "Segurança do trabalho",
        "Energia elétrica", "Programa de qualidade do leite", "Assistência técnica ao produtor", "Logística de grãos"};
    std::vector<qint64> commitments;
    {
        Insert ins(db, QStringLiteral("INSERT INTO KORVA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, CODIGO_EMPRESA, ANO, VALOR) VALUES (?,?,?,?,?)"));
        int n = 0;
        for (const Company& c : companies) {
            for (int k = 0; k < 6; ++k) {
                // n runs on across the companies and is raised before its use in the text. The
                // 13th row gets code 2026013, the label 013 and, by (13 - 1) % 12, the first topic
                // again.
                const qint64 code = 2026000 + (++n);
                ins.i(code).t(QStringLiteral("Empenho 2026/%1 - %2").arg(n, 3, 10, QLatin1Char('0')).arg(QString::fromUtf8(commitmentTopics[size_t((n - 1) % commitmentTopics.size())])))
                    .i(c.code).i(2026).d(round2(rng.range(20000, 900000))).run();
                commitments.push_back(code);
            }
        }
    }
    const std::vector<const char*> costTopics = {
        "Produção de ração", "Recepção de grãos", "Secagem e armazenagem", "Industrialização do leite", "Abate de suínos",
        "Abate de aves", "Manutenção industrial", "Administração", "Comercial", "Transporte e frota"};
    std::vector<qint64> costObjects;
    {
        Insert ins(db, QStringLiteral("INSERT INTO KORVA_GER.OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO, CODIGO_EMPRESA) VALUES (?,?,?)"));
        for (const Company& c : companies) {
            // Uses every second topic, so each company gets five cost objects; company 2 has codes
            // 200, 202, 204, 206 and 208.
            for (size_t k = 0; k < costTopics.size(); k += 2) {
                const qint64 code = c.code * 100 + qint64(k);
                ins.i(code).t(QStringLiteral("Centro de custo - ") + QString::fromUtf8(costTopics[k])).i(c.code).run();
                costObjects.push_back(code);
            }
        }
    }

    // Suppliers: companies and rural producers, a few without a tax number.
    const int supplierCount = std::clamp(invoiceCount / 8, 120, 4000);
    // Lives through the whole invoice loop. The number fields carry a supplier's numbering from
    // one invoice to the next, and properties stays empty for firms.
    struct Supplier {
        qint64 code;
        QString uf;
        bool rural;
        std::vector<qint64> properties;
        qint64 nextNumber;
        // Zero means that the supplier has no invoice yet, and so nothing a complement could refer
        // to.
        qint64 lastNumber = 0;
        QString lastSerie;
    };
    std::vector<Supplier> suppliers;
    {
        const std::vector<const char*> prefixes = {"AGRO", "COMERCIAL", "DISTRIBUIDORA", "INDÚSTRIA", "TRANSPORTES", "METALÚRGICA",
                                                   "CEREALISTA", "AUTO POSTO", "PAPELARIA", "MADEIREIRA", "FERRAGENS", "QUÍMICA",
                                                   "EMBALAGENS", "ELETROMECÂNICA", "LABORATÓRIO", "NUTRIÇÃO ANIMAL"};
        const std::vector<const char*> cores = {"SÃO JOÃO", "BOA VISTA", "SANTA RITA", "PARANÁ", "IGUAÇU", "VALE DO SOL",
                                                "TRÊS FRONTEIRAS", "PLANALTO", "PIONEIRA", "NOVA ERA", "ALIANÇA", "CAMPO VERDE",
                                                "PORTO REAL", "SERRA AZUL", "OESTE", "CONTINENTAL", "SUL BRASIL", "LIDER"};
        const std::vector<const char*> suffixes = {"LTDA", "S.A.", "EIRELI", "LTDA - EPP", "ME"};
        const std::vector<const char*> first = {"JOÃO", "MARIA", "JOSÉ", "ANA", "ANTÔNIO", "FRANCISCA", "CARLOS", "LÚCIA",
                                                "PAULO", "MÁRCIA", "LUIZ", "SANDRA", "PEDRO", "ROSÂNGELA", "SEBASTIÃO", "IVONE"};
        const std::vector<const char*> last = {"DE OLIVEIRA", "DOS SANTOS", "PEREIRA", "RODRIGUES", "ALVES", "LIMA",
                                               "GONÇALVES", "RIBEIRO", "MÜLLER", "SCHNEIDER", "ZANELLA", "BORTOLINI",
                                               "DA SILVA", "FERREIRA", "KLEIN", "TOMAZINI"};
        const std::vector<const char*> farms = {"Sítio", "Fazenda", "Chácara", "Estância", "Granja"};
        const std::vector<const char*> farmNames = {"Boa Vista", "Santa Clara", "Recanto Verde", "São Pedro", "Três Irmãos",
                                                    "Água Limpa", "Bela Vista", "Santo Antônio", "Primavera", "Esperança"};
        Insert sup(db, QStringLiteral("INSERT INTO KORVA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, NOME_FANTASIA, CGC, "
                                      "INSCRICAO_ESTADUAL, CIDADE, UF) VALUES (?,?,?,?,?,?,?)"));
        Insert prop(db, QStringLiteral("INSERT INTO KORVA_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, DESCRICAO, CODIGO_FORNECEDOR, "
                                       "MUNICIPIO, UF, AREA_HECTARES) VALUES (?,?,?,?,?,?)"));
        QSet<QString> names;
        qint64 propertyId = 1;
        // The count is an eighth of the invoices, held between 120 and 4000: 500 invoices still
        // get 120 suppliers, 10000 get 1250 and 40000 get 4000.
        for (int s = 0; s < supplierCount; ++s) {
            Supplier sp;
            sp.code = 100 + s;
            sp.rural = rng.chance(0.25);
            // The supplier and its rural properties share this place, so their town and state
            // agree.
            const Place& place = rng.pick(kPlaces);
            sp.uf = QString::fromLatin1(place.uf);
            QString name, fantasia, taxNumber;
            if (sp.rural) {
                name = QString::fromUtf8(rng.pick(first)) + QLatin1Char(' ') + QString::fromUtf8(rng.pick(first)) + QLatin1Char(' ')
                    + QString::fromUtf8(rng.pick(last));
                taxNumber = cpf(rng);
            } else {
                name = QString::fromUtf8(rng.pick(prefixes)) + QLatin1Char(' ') + QString::fromUtf8(rng.pick(cores)) + QLatin1Char(' ')
                    + QString::fromUtf8(rng.pick(suffixes));
                // Takes the first two words as the trade name, so a prefix of two words such as
                // "AUTO POSTO" fills it alone. It is computed before a duplicate name is extended
                // and so stays free of the number. Rural producers keep it empty, which is stored
                // as NULL.
                fantasia = name.section(QLatin1Char(' '), 0, 1);
                taxNumber = cnpj(rng);
            }
            // The name lists are short, so repeats are common. The loop index is different for
            // each supplier and tells the repeated names apart.
            if (names.contains(name))
                name += QStringLiteral(" - %1").arg(s);
            names.insert(name);
            // The number is generated first and then dropped in about 3 % of the cases, so leaving
            // it out does not change how many draws the number itself takes.
            if (rng.chance(0.03))
                taxNumber.clear();
            sup.i(sp.code).t(name).t(fantasia).t(taxNumber).t(rng.chance(0.8) ? QString::number(1000000000LL + rng.below(899999999)) : QString())
                .t(QString::fromUtf8(place.city)).t(sp.uf).run();
            if (sp.rural) {
                // One or two properties per producer. Their ids run on over all suppliers and are
                // kept in sp, so that an invoice can refer only to a property of its own supplier.
                const int count = rng.between(1, 2);
                for (int p = 0; p < count; ++p) {
                    const qint64 id = propertyId++;
                    prop.i(id).t(QString::fromUtf8(rng.pick(farms)) + QLatin1Char(' ') + QString::fromUtf8(rng.pick(farmNames)))
                        .i(sp.code).t(QString::fromUtf8(place.city)).t(sp.uf).d(round2(rng.range(5, 850))).run();
                    sp.properties.push_back(id);
                }
            }
            sp.nextNumber = rng.between(1000, 90000);
            suppliers.push_back(sp);
        }
        summary.suppliers = supplierCount;
    }
    // Hold positions in suppliers, not copies, so that changes to a supplier's numbering reach the
    // one record. Either list may be empty, which the choice in the loop allows for.
    std::vector<size_t> ruralSuppliers, firmSuppliers;
    for (size_t i = 0; i < suppliers.size(); ++i)
        (suppliers[i].rural ? ruralSuppliers : firmSuppliers).push_back(i);

    // Invoices, their items, tax lines, cost split, titles, assets and returns.
    Insert nota(db, QStringLiteral("INSERT INTO KORVA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, "
                                   "NUMERO_COMPLEMENTO, SERIE, CODIGO_FORNECEDOR, ID_PROPRIEDADE_RURAL, DATA_EMISSAO, DATA_ENTRADA, "
                                   "VALOR_TOTAL, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, ORIGEM, SITUACAO) "
                                   "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    // These statements stay open for the whole loop, so each table is prepared once and not once
    // per invoice.
    Insert item(db, QStringLiteral("INSERT INTO KORVA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, NUMERO_ITEM, "
                                   "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, QUANTIDADE, QUANTIDADE_CAIXA, QUANTIDADE_CONFERIDA, "
                                   "VALOR_UNITARIO, VALOR_MERCADORIA, VALOR_ACRESCIMO, VALOR_IPI, VALOR_DESCONTO) "
                                   "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    Insert tax(db, QStringLiteral("INSERT INTO KORVA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                                  "CODIGO_NATUREZA_OPERACAO, CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, ALIQUOTA, BASE_CALCULO, "
                                  "IMPOSTO_CREDITADO) VALUES (?,?,?,?,?,?,?,?)"));
    Insert ocie(db, QStringLiteral("INSERT INTO KORVA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (SEQUENCIAL_OBJETO_CUSTO_ITEM, SEQUENCIAL_NOTA_ENTRADA, "
                                   "SEQUENCIAL_ITEM_ENTRADA, CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, PERCENTUAL, VALOR) VALUES (?,?,?,?,?,?,?)"));
    Insert titulo(db, QStringLiteral("INSERT INTO KORVA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, "
                                     "CODIGO_FORNECEDOR, NUMERO_TITULO, PARCELA, VALOR, DATA_EMISSAO, DATA_VENCIMENTO, DATA_PAGAMENTO, "
                                     "VALOR_PAGO, SITUACAO) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"));
    Insert custo(db, QStringLiteral("INSERT INTO KORVA_FIN.CUSTO_TITULO_PAGAR (SEQUENCIAL_CUSTO_TITULO, SEQUENCIAL_TITULO_PAGAR, "
                                    "CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR) VALUES (?,?,?,?,?)"));
    // Connects invoices with titles that carry no invoice number of their own. An invoice can
    // appear here with several titles, and a title with a second invoice that pays a part of it.
    Insert vencimento(db, QStringLiteral("INSERT INTO KORVA_MAT.VENCIMENTOS_NOTA (SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR, "
                                         "VALOR_PAGO) VALUES (?,?,?)"));
    Insert bem(db, QStringLiteral("INSERT INTO KORVA_FIS.BEM (CODIGO_BEM, DESCRICAO, SEQUENCIAL_ITEM_ENTRADA, CODIGO_EMPRESA, "
                                  "DATA_AQUISICAO, VALOR_AQUISICAO) VALUES (?,?,?,?,?,?)"));
    Insert devolucao(db, QStringLiteral("INSERT INTO KORVA_VEN.DEVOLUCAO_CLIENTE (SEQUENCIAL_DEVOLUCAO, SEQUENCIAL_NOTA_ENTRADA, "
                                        "CODIGO_EMPRESA, CODIGO_CLIENTE, DATA_DEVOLUCAO, MOTIVO) VALUES (?,?,?,?,?,?)"));

    const QDate yearStart(2026, 1, 1);
    // Stands in for today's date: a title due before this day is written as paid and a later one
    // as open. Being fixed, it gives the same result on whatever day the generator runs.
    const QDate paidUntil(2026, 10, 1);
    // Each table has its own running key, and a later row refers to an earlier one by the value
    // taken here.
    qint64 itemSeq = 1, taxSeq = 1, ocieSeq = 1, titleSeq = 1, custoSeq = 1, assetCode = 500001, returnSeq = 1;
    // A title shared by the next linked invoice of the same supplier, when there is one.
    std::vector<std::optional<std::pair<qint64, double>>> sharedTitle(suppliers.size());
    const std::vector<const char*> returnReasons = {"Mercadoria com avaria", "Produto fora da especificação",
                                                    "Quantidade divergente do pedido", "Prazo de validade vencido"};

    // Writes one invoice per pass, together with its dependent rows. With an invoiceCount of zero
    // the loop is skipped and only the master data is written.
    for (int n = 0; n < invoiceCount; ++n) {
        const qint64 seq = n + 1;
        // The four weights stand for the companies in list order and add up to 100.
        const Company& company = companies[size_t(rng.weighted({40, 25, 25, 10}))];
        int catIndex = rng.weighted(categoryWeights);
        const bool ruralInvoice = categories[size_t(catIndex)].code == 6;
        // Category 6 buys from rural producers and the others from firms. If the wanted group is
        // empty the choice falls back, in the end to the whole list, so an index is found as long
        // as there is a supplier.
        size_t supIndex;
        if (ruralInvoice && !ruralSuppliers.empty())
            supIndex = ruralSuppliers[size_t(rng.below(int(ruralSuppliers.size())))];
        else if (!firmSuppliers.empty())
            supIndex = firmSuppliers[size_t(rng.below(int(firmSuppliers.size())))];
        else
            supIndex = size_t(rng.below(int(suppliers.size())));
        // A reference, because the numbering updated below has to persist for the supplier's next
        // invoice.
        Supplier& sp = suppliers[supIndex];
        const Category& cat = categories[size_t(catIndex)];

        // Spreads the invoices evenly over the year in rising order: of 1000, number 500 falls on
        // day offset 182 and the last on 364, which is 31 December. The multiplication is done in
        // 64 bits so that large counts do not overflow.
        const QDate entrada = yearStart.addDays(qint64(n) * 365 / std::max(1, invoiceCount));
        // Issued zero to six days before entry, so an invoice entered in early January can carry a
        // date in the previous year.
        const QDate emissao = entrada.addDays(-rng.between(0, 6));
        std::optional<qint64> complemento;
        qint64 numero;
        QString serie;
        // The test on lastNumber comes first, so a supplier's first invoice cannot be a complement
        // and takes no draw for it.
        if (sp.lastNumber > 0 && rng.chance(0.03)) {
            // A complement of the supplier's last invoice: same number and series.
            numero = sp.lastNumber;
            serie = sp.lastSerie;
            complemento = 1;
        } else {
            numero = sp.nextNumber;
            // Moves on by one to three, leaving gaps as if the supplier also invoiced other
            // customers.
            sp.nextNumber += rng.between(1, 3);
            const int s = rng.weighted({85, 10, 5});
            serie = s == 0 ? QStringLiteral("1") : s == 1 ? QStringLiteral("2") : QStringLiteral("U");
            sp.lastNumber = numero;
            sp.lastSerie = serie;
        }
        std::optional<qint64> propriedade;
        // Only rural suppliers have properties. The first test also keeps the draw away from an
        // empty list.
        if (!sp.properties.empty() && rng.chance(0.75))
            propriedade = sp.properties[size_t(rng.below(int(sp.properties.size())))];
        const int o = rng.weighted({82, 14, 4});
        const QString origem = o == 0 ? QStringLiteral("M") : o == 1 ? QStringLiteral("D") : QStringLiteral("I");
        // Status C rules out payable titles, and only status N can have a customer return.
        const int st = rng.weighted({92, 5, 3});
        const QString situacao = st == 0 ? QStringLiteral("N") : st == 1 ? QStringLiteral("C") : QStringLiteral("R");
        // Drawn independently, so an invoice may have either, both or neither; a missing one is
        // written as NULL.
        std::optional<qint64> objetoCusto, empenho;
        if (rng.chance(0.55))
            objetoCusto = costObjects[size_t(rng.below(int(costObjects.size())))];
        if (rng.chance(0.35))
            empenho = commitments[size_t(rng.below(int(commitments.size())))];

        // Items.
        struct ItemRow {
            qint64 seq;
            // Points into materials, which is complete by now, so the address stays valid.
            const Material* mat;
            double quantidade;
            double unitario;
            double mercadoria;
            double ipi;
        };
        std::vector<ItemRow> rows;
        double total = 0.0, totalMercadoria = 0.0, totalIpi = 0.0;
        // About 1.5 % of the invoices have no items; the rest have one to six. An empty invoice
        // still gets its header with a total of 0, but no titles, because those need a positive
        // total.
        const int itemCount = rng.chance(0.015) ? 0 : 1 + rng.weighted({35, 25, 18, 10, 7, 5});
        const std::vector<size_t> pool = materialsOf(cat.kind);
        for (int k = 0; k < itemCount; ++k) {
            // Now and then an item repeats the material and unit price of the one before it, so a
            // material can occur twice in an invoice. The test k > 0 comes first because
            // rows.back() needs an earlier row.
            const bool repeat = k > 0 && rng.chance(0.04);
            const Material& mat = repeat ? *rows.back().mat : materials[pool[size_t(rng.below(int(pool.size())))]];
            double quantidade;
            // Weights and volumes get three decimals and the other units whole numbers. Assets and
            // services stay at one to three pieces, as a price of 385000.00 times 200 would dwarf
            // the other invoices.
            if (mat.unit == QLatin1String("KG") || mat.unit == QLatin1String("L"))
                quantidade = std::round(rng.range(10, 5000) * 1000.0) / 1000.0;
            else if (mat.unit == QLatin1String("T"))
                quantidade = std::round(rng.range(1, 40) * 1000.0) / 1000.0;
            else if (mat.kind == MatKind::Ativo || mat.kind == MatKind::Servico)
                quantidade = rng.between(1, 3);
            else
                quantidade = rng.between(1, 200);
            double unitario = repeat ? rows.back().unitario : std::round(mat.price * rng.range(0.85, 1.15) * 1000000.0) / 1000000.0;
            // Computed from the rounded quantity and price, so the stored columns reproduce it: 3
            // at 2.351234 is 7.053702 and becomes 7.05.
            const double mercadoria = round2(quantidade * unitario);
            // The category is tested before the chance, so other categories take no draw here.
            // Where the tax applies, it is 5 or 10 % of the goods value.
            const double ipi = (cat.code == 1 || cat.code == 4) && rng.chance(0.3) ? round2(mercadoria * (rng.chance(0.5) ? 0.05 : 0.10)) : 0.0;
            const double acrescimo = rng.chance(0.05) ? round2(mercadoria * rng.range(0.01, 0.03)) : 0.0;
            const double desconto = rng.chance(0.10) ? round2(mercadoria * rng.range(0.01, 0.05)) : 0.0;
            std::optional<double> caixa;
            if (mat.unit == QLatin1String("CX") && rng.chance(0.4))
                caixa = quantidade * 12;
            // In about 5 % of the items the checked quantity is one lower than the invoiced one;
            // the max keeps it from going negative.
            const double conferida = rng.chance(0.05) ? std::max(0.0, quantidade - 1) : quantidade;
            // Consumables go to the company's maintenance warehouse, everything else to the
            // central one.
            const qint64 warehouse = company.code * 100 + (mat.kind == MatKind::Consumo ? 2 : 1);
            item.i(itemSeq).i(seq).i(k + 1).i(mat.code).i(warehouse).d(quantidade).od(caixa).d(conferida).d(unitario)
                .d(mercadoria).d(acrescimo).d(ipi).d(desconto).run();
            rows.push_back(ItemRow{itemSeq, &mat, quantidade, unitario, mercadoria, ipi});
            ++itemSeq;
            // The invoice total counts goods, surcharge and IPI less the discount. The goods and
            // IPI sums are kept apart because the tax lines use them on their own.
            total += mercadoria + acrescimo + ipi - desconto;
            totalMercadoria += mercadoria;
            totalIpi += ipi;
        }
        // Each addend is already rounded, but adding doubles brings back tiny errors that would
        // show in comparisons with the stored total.
        total = round2(total);
        summary.items += itemCount;

        // Written after the items because VALOR_TOTAL is known only now. The item rows thus
        // precede the header they refer to, which the target's constraints have to permit.
        nota.i(seq).i(company.code).i(numero).oi(complemento).t(serie).i(sp.code).oi(propriedade).date(emissao).date(entrada)
            .d(total).i(cat.code).oi(objetoCusto).oi(empenho).t(origem).t(situacao).run();

        // Tax lines.
        if (!rng.chance(0.02)) {
            // About 2 % of the invoices skip this whole block and have no tax lines. Whether a
            // purchase is interstate follows from the states of supplier and company.
            const bool interstate = sp.uf != QString::fromLatin1(company.uf);
            const int nature = cat.nature + (interstate && cat.code != 5 ? 1000 : 0);
            // In about 1.5 % of the calls it returns 1999, a code that has no row among the
            // natures. It draws afresh on each call, so the two halves of a split line can differ.
            auto natureCode = [&]() { return rng.chance(0.015) ? 1999 : nature; };
            const bool credits = cat.code == 1 || cat.code == 2 || cat.code == 6 || cat.code == 8;
            const double base = round2(totalMercadoria);
            // ICMS, sometimes split across two rates.
            int tributacao = 1;
            // Only treatment 1, together with a category in credits, gives an ICMS credit in the
            // lines below; the others are written with a credit of 0.
            if (cat.code == 6)
                tributacao = rng.chance(0.7) ? 2 : 1;
            else if (cat.code == 3 || cat.code == 7)
                tributacao = rng.chance(0.5) ? 3 : 1;
            const double rate = interstate ? (rng.chance(0.5) ? 12.0 : 7.0) : 18.0;
            if (rng.chance(0.05) && base > 1.0) {
                // The second base is what remains after the first, so the two add up to the whole.
                // A base of 1000.00 inside the state gives 600.00 at 18 %, with a credit of
                // 108.00, and 400.00 at 12 %, with 48.00.
                const double part = round2(base * 0.6);
                tax.i(taxSeq++).i(seq).i(natureCode()).i(1).i(tributacao).d(rate).d(part).d(credits && tributacao == 1 ? round2(part * rate / 100) : 0.0).run();
                tax.i(taxSeq++).i(seq).i(natureCode()).i(1).i(tributacao).d(12.0).d(round2(base - part)).d(credits && tributacao == 1 ? round2((base - part) * 0.12) : 0.0).run();
                summary.taxLines += 2;
            } else {
                tax.i(taxSeq++).i(seq).i(natureCode()).i(1).i(tributacao).d(rate).d(base).d(credits && tributacao == 1 ? round2(base * rate / 100) : 0.0).run();
                summary.taxLines += 1;
            }
            // When items bear IPI, the credit is the sum of their amounts, and only for category
            // 1; category 4 gets the line with a credit of 0. Without any IPI, one invoice in ten
            // still gets a line with zero rate and credit.
            if (totalIpi > 0.0) {
                tax.i(taxSeq++).i(seq).i(nature).i(2).i(1).d(10.0).d(base).d(cat.code == 1 ? round2(totalIpi) : 0.0).run();
                ++summary.taxLines;
            } else if (rng.chance(0.10)) {
                tax.i(taxSeq++).i(seq).i(nature).i(2).i(2).d(0.0).d(base).d(0.0).run();
                ++summary.taxLines;
            }
            // PIS and Cofins come as a pair on the same base: 1000.00 gives 16.50 and 76.00. They
            // are credited here whatever the category, except that category 6 does not get them.
            if (!ruralInvoice && rng.chance(0.6)) {
                tax.i(taxSeq++).i(seq).i(nature).i(3).i(1).d(1.65).d(base).d(round2(base * 0.0165)).run();
                tax.i(taxSeq++).i(seq).i(nature).i(4).i(1).d(7.6).d(base).d(round2(base * 0.076)).run();
                summary.taxLines += 2;
            }
            if (rng.chance(0.03)) {
                tax.i(taxSeq++).i(seq).i(nature).i(5).i(3).d(18.0).d(round2(base * 0.3)).d(0.0).run();
                ++summary.taxLines;
            }
            if (cat.code == 7) {
                tax.i(taxSeq++).i(seq).i(nature).i(6).i(3).d(double(rng.between(2, 5))).d(base).d(0.0).run();
                ++summary.taxLines;
            }
        }

        // Cost objects of the items.
        if (objetoCusto) {
            for (const ItemRow& r : rows) {
                // The invoice's own commitment goes to all its items. Only when there is none may
                // a single item draw one, in about 20 % of the cases.
                std::optional<qint64> e = empenho;
                if (!e && rng.chance(0.2))
                    e = commitments[size_t(rng.below(int(commitments.size())))];
                // A single row carries the full 100 % of the item. The value is goods plus IPI
                // without surcharge and discount, so these rows need not add up to the invoice
                // total.
                ocie.i(ocieSeq++).i(seq).i(r.seq).i(*objetoCusto).oi(e).d(100.0).d(round2(r.mercadoria + r.ipi)).run();
            }
        }

        // Payable titles: directly tied to the invoice, or linked through VENCIMENTOS_NOTA.
        if (situacao != QLatin1String("C") && origem != QLatin1String("I") && total > 0.0 && rng.chance(0.88)) {
            const bool linked = rng.chance(0.2);
            const int parcelas = rng.weighted({40, 30, 20, 10}) + 1;
            double remaining = total;
            for (int p = 1; p <= parcelas; ++p) {
                // The last instalment takes whatever remains, so the parts add up to the total:
                // 100.00 in three gives 33.33, 33.33 and 33.34.
                const double valor = p == parcelas ? round2(remaining) : round2(total / parcelas);
                remaining -= valor;
                const QDate dueDate = entrada.addDays(28 * p + rng.between(0, 3));
                const bool paid = dueDate < paidUntil;
                const qint64 tseq = titleSeq++;
                // A linked title leaves the invoice column NULL and is tied to the invoice through
                // VENCIMENTOS_NOTA alone, so a query on this column by itself misses it. A paid
                // title is settled in full on its due date.
                titulo.i(tseq).oi(linked ? std::nullopt : std::optional<qint64>(seq)).i(company.code).i(sp.code)
                    .t(QStringLiteral("%1-%2").arg(numero).arg(p)).i(p).d(valor).date(entrada).date(dueDate)
                    .odate(paid ? std::optional<QDate>(dueDate) : std::nullopt).od(paid ? std::optional<double>(valor) : std::nullopt)
                    .t(paid ? QStringLiteral("P") : QStringLiteral("A")).run();
                ++summary.titles;
                if (linked)
                    vencimento.i(seq).i(tseq).d(valor).run();
                // With a commitment on the invoice each instalment gets a cost row; without one,
                // about one in five does, with a commitment drawn for it. The cost object may be
                // NULL.
                if (empenho || rng.chance(0.2)) {
                    const qint64 e = empenho ? *empenho : commitments[size_t(rng.below(int(commitments.size())))];
                    custo.i(custoSeq++).i(tseq).oi(objetoCusto).i(e).d(valor).run();
                }
            }
            // Now and then a linked invoice also pays part of the supplier's earlier shared title.
            if (linked) {
                // Uses up the supplier's remembered title: this invoice pays a quarter of it, so
                // 1000.00 gives a second link row of 250.00. The reset afterwards means that a
                // title is shared with one further invoice at most.
                if (sharedTitle[supIndex] && rng.chance(0.5)) {
                    const auto [sharedSeq, sharedValue] = *sharedTitle[supIndex];
                    vencimento.i(seq).i(sharedSeq).d(round2(sharedValue * 0.25)).run();
                    sharedTitle[supIndex].reset();
                } else {
                    // titleSeq has already moved on, so titleSeq - 1 is the last instalment
                    // written above. It replaces an older remembered title that the draw passed
                    // over.
                    sharedTitle[supIndex] = std::make_pair(titleSeq - 1, round2(total / parcelas));
                }
            }
        }

        // Fixed assets from the items of asset purchases.
        if (cat.kind == MatKind::Ativo) {
            for (const ItemRow& r : rows) {
                // Creates one asset per piece, at least one and at most three, each with its own
                // number and the price of a single unit.
                const int count = std::min(3, std::max(1, int(r.quantidade)));
                for (int a = 0; a < count; ++a) {
                    const qint64 code = assetCode++;
                    bem.i(code).t(r.mat->name + QStringLiteral(" - PLAQUETA %1").arg(code)).i(r.seq).i(company.code)
                        .date(entrada).d(round2(r.unitario)).run();
                    ++summary.assets;
                }
            }
        }

        // Customer returns recorded against an incoming invoice.
        if (cat.devolucao == 0 && situacao == QLatin1String("N") && rng.chance(0.01)) {
            // Dated up to ten days after entry, so returns on the last invoices can fall in the
            // following year.
            devolucao.i(returnSeq++).i(seq).i(company.code).i(5000 + rng.below(4000)).date(entrada.addDays(rng.between(0, 10)))
                .t(QString::fromUtf8(returnReasons[size_t(rng.below(int(returnReasons.size())))])).run();
        }
        ++summary.invoices;
    }
    // The counters are raised by hand beside the inserts, so a new insert into a counted table
    // needs its own increment. Link, cost and return rows are not counted.
    return summary;
}

} // namespace server
