// Reading a data set ahead of its cursor: the rows come early, the cursor,
// eof and events stay as they were, and a failure waits for the fetch that
// would have met it.

#include "platform/core/Errors.h"
#include "platform/db/DataSet.h"

#include <gtest/gtest.h>

namespace {

// Rows 0..size-1 of one number column; fetching row failAt raises.
class Counting : public db::DataSet {
public:
    int size = 10;
    int failAt = -1;
    int fetched = 0;

protected:
    std::vector<Column> openSource() override
    {
        fetched = 0;
        return {{QStringLiteral("N"), db::FieldType::Float}};
    }
    bool fetchSource(std::vector<core::Any>& row) override
    {
        if (fetched == failAt) {
            ++fetched;
            throw core::DatabaseError(QStringLiteral("ORA-01013"), QStringLiteral("ORA-01013: user requested cancel of current operation"));
        }
        if (fetched >= size)
            return false;
        row = {core::Any(double(fetched++))};
        return true;
    }
    void closeSource() override {}
};

struct Events : db::DataSetObserver {
    int scrolled = 0;
    void dataSetChanged(db::DataSet&, db::DataSetEvent event) override
    {
        if (event == db::DataSetEvent::Scrolled)
            ++scrolled;
    }
};

TEST(ReadAhead, HoldsTheNextRowsWithoutMovingTheCursor)
{
    struct Case {
        bool uniDirectional;
        int moveFirst; // rows to move before reading ahead
        int count;
        int expected; // rows held from the current one
    };
    for (const Case& c : {Case{false, 0, 4, 4}, Case{true, 3, 4, 4}, Case{true, 7, 10, 3}, Case{false, 9, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << "uni " << c.uniDirectional << " move " << c.moveFirst << " count " << c.count);
        Counting ds;
        ds.setUniDirectional(c.uniDirectional);
        Events events;
        ds.addObserver(&events);
        ds.open();
        for (int i = 0; i < c.moveFirst; ++i)
            ds.next();
        const int scrolled = events.scrolled;
        EXPECT_EQ(ds.readAhead(c.count), c.expected);
        EXPECT_EQ(ds.fetched, c.moveFirst + c.expected);
        EXPECT_EQ(ds.recNo(), c.moveFirst);
        EXPECT_FALSE(ds.eof());
        EXPECT_EQ(events.scrolled, scrolled);
        EXPECT_EQ(ds.field(0).asInteger(), c.moveFirst);
        for (int i = 0; i < c.expected; ++i)
            EXPECT_EQ(ds.valueAt(c.moveFirst + i, 0).toInt64(), c.moveFirst + i);
        // The cursor then walks the same rows to the same end.
        int seen = 0;
        while (!ds.eof()) {
            EXPECT_EQ(ds.field(0).asInteger(), c.moveFirst + seen);
            ++seen;
            ds.next();
        }
        EXPECT_EQ(seen, ds.size - c.moveFirst);
        ds.removeObserver(&events);
    }
}

TEST(ReadAhead, AFailureWaitsForTheRowThatMeetsIt)
{
    Counting ds;
    ds.failAt = 3;
    ds.open();
    EXPECT_EQ(ds.readAhead(10), 3); // rows 0..2; fetching the fourth failed
    ds.next();
    ds.next();
    EXPECT_EQ(ds.recNo(), 2);
    try {
        ds.next();
        FAIL() << "the failure was lost";
    } catch (const core::DatabaseError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("ORA-01013"));
    }
}

TEST(ReadAhead, NothingOnAClosedOrEmptySet)
{
    Counting ds;
    EXPECT_EQ(ds.readAhead(5), 0);
    ds.size = 0;
    ds.open();
    EXPECT_EQ(ds.readAhead(5), 0);
    EXPECT_TRUE(ds.eof());
}

} // namespace
