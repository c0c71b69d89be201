/*
 * Opens the error window and the accounting inconsistencies window and saves a picture of each
 * under /tmp, for a person to look at.
 */
#include "ErrosFixture.h"
#include "platform/ui/DataGrid.h"
TEST_F(ErrosTest, ZzGrab)
{
    m_modal.whenModal([](QWidget* w) { w->grab().save("/tmp/erro.png"); testsupport::clickButton(w, "OK"); });
    levanta(core::DatabaseError("ORA-01476", "ORA-01476: divisor is equal to zero"));
    // Queued before the failure below, so the window has two rows to list.
    server::testing::queueInconsistency(hostConnection(), {1, core::DateTime::fromParts(2026, 1, 2), 7, "NF", "123", "Conta sem centro de custo"});
    server::testing::queueInconsistency(hostConnection(), {2, core::DateTime::fromParts(2026, 1, 3), 8, "DUP", "124", "Outra"});
    m_modal.whenModal([](QWidget* w) { w->grab().save("/tmp/incons.png"); w->close(); });
    levanta(core::DatabaseError("ORA-20310", server::testing::ctbOnlineMessage));
}
