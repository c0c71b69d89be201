#pragma once

// Random Oracle statements over the demo schema, from a seed: queries of rows,
// of aggregates, of groups and of constants, built as trees so that a
// statement can be cut down to a smaller one of the same shape.

#include <QString>
#include <QStringList>
#include <random>
#include <vector>

namespace dialectcheck {

// The kind of value a piece of a statement gives: number, text, date, a
// condition, or a whole statement.
enum class Kind { Number, Text, Date, Condition, Statement };

// A piece of a statement: its text around its parts (parts.size() ==
// pieces.size() - 1) and the kind it gives.
struct Piece {
    Kind kind = Kind::Number;
    QStringList pieces;
    std::vector<Piece> parts;

    QString text() const;
    int size() const; // pieces in the tree, for telling smaller statements
};

class StatementGenerator {
public:
    explicit StatementGenerator(quint64 seed);
    Piece next();

    // The simplest piece of a kind ("1", "'a'", a date, "1 = 1").
    static Piece simplest(Kind kind);

private:
    struct Table {
        const char* name;
        const char* key;
        std::vector<const char*> numbers, texts, dates;
    };

    Piece number(int depth);
    Piece text(int depth);
    Piece date(int depth);
    Piece condition(int depth);
    Piece any(int depth);
    Piece column(Kind kind);
    int pick(int n);
    bool chance(int percent);
    template <class T>
    const T& oneOf(const std::vector<T>& list) { return list[size_t(pick(int(list.size())))]; }

    std::mt19937_64 m_random;
    const Table* m_table = nullptr; // the current statement's table, or none (DUAL)
};

} // namespace dialectcheck
