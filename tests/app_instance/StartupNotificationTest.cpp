// The "remove" message that ends a launch's feedback when a start hands its work over.
#include "platform/StartupNotification.h"

#include <gtest/gtest.h>

using namespace StartupNotification;

TEST(StartupNotification, RemoveMessageQuotesWhatNeedsIt)
{
    struct Case {
        QByteArray id;
        QByteArray message;
    };
    const Case cases[] = {
        {"thunar-1234-host-quillory_TIME5678", "remove: ID=thunar-1234-host-quillory_TIME5678"},
        {"a b", "remove: ID=\"a b\""},
        {"say \"hi\"", "remove: ID=\"say \\\"hi\\\"\""},
        {"back\\slash", "remove: ID=\"back\\\\slash\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.constData());
        EXPECT_EQ(removeMessage(c.id), c.message + QByteArray(1, '\0'));
    }
}

TEST(StartupNotification, MessageGoesInPiecesOfTwentyBytes)
{
    const QByteArray message = removeMessage("launcher-42_TIME99"); // 30 bytes with the zero
    const QList<QByteArray> pieces = messagePieces(message);
    ASSERT_EQ(pieces.size(), 2);
    EXPECT_EQ(pieces[0], message.left(20));
    EXPECT_EQ(pieces[1].size(), 20);
    EXPECT_EQ(pieces[1], message.mid(20) + QByteArray(10, '\0'));
    EXPECT_EQ(messagePieces(QByteArray(20, 'x')).size(), 1) << "exactly one piece, no empty one after";
}
