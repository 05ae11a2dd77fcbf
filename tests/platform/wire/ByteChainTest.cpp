#include "platform/wire/ByteChain.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ChainCase
{
    const char* name;
    std::vector<int> pieces; // their sizes; the bytes count up through all of them
    std::vector<int> takes;  // what the socket takes at each send; -1 breaks it, the last repeats
};

// A socket that takes what the case says at each turn, as a non-blocking one does.
struct Socket
{
    const std::vector<int>& takes;
    QByteArray received;
    size_t turn = 0;

    qsizetype operator()(const char* data, qsizetype size)
    {
        const int take = takes[std::min(turn++, takes.size() - 1)];
        if (take < 0)
            return -1;
        const qsizetype n = std::min<qsizetype>(take, size);
        received.append(data, n);
        return n;
    }
};

void PrintTo(const ChainCase& c, std::ostream* os)
{
    *os << c.name;
}

class wire_ByteChain : public ::testing::TestWithParam<ChainCase>
{
};

// Whatever the socket takes at each turn, what it got is the chain's bytes in order and the chain
// holds exactly the rest, across the pieces' bounds.
TEST_P(wire_ByteChain, SendsThePiecesInOrderAndKeepsTheRest)
{
    const ChainCase& c = GetParam();
    zd::ByteChain chain;
    QByteArray whole;
    for (int size : c.pieces) {
        QByteArray piece;
        for (int i = 0; i < size; ++i)
            piece.append(char('a' + (whole.size() + i) % 26));
        whole.append(piece);
        chain.append(piece);
    }
    ASSERT_EQ(chain.size(), whole.size());
    ASSERT_EQ(chain.joined(), whole);

    Socket socket{c.takes, {}, 0};
    bool broke = false;
    for (int turn = 0; turn < 100 && !chain.isEmpty(); ++turn) {
        const qsizetype before = chain.size();
        const qsizetype sent = zd::sendFromChain(chain, socket);
        if (sent < 0) {
            EXPECT_EQ(chain.size(), before) << "a broken send drops nothing";
            broke = true;
            break;
        }
        EXPECT_EQ(chain.size(), before - sent);
        EXPECT_EQ(socket.received + chain.joined(), whole) << "after turn " << turn;
    }
    if (!broke) {
        EXPECT_TRUE(chain.isEmpty());
    }
    EXPECT_EQ(socket.received, whole.left(socket.received.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, wire_ByteChain,
                         ::testing::Values(ChainCase{"one piece, taken whole", {10}, {100}},
                                           ChainCase{"pieces taken whole at once", {3, 4, 5}, {100}},
                                           ChainCase{"cut inside pieces", {5, 5, 5}, {3}},
                                           ChainCase{"cut on the pieces' bounds", {4, 4, 4}, {4}},
                                           ChainCase{"a byte at a time", {2, 1, 3}, {1}},
                                           ChainCase{"full socket, then room", {6, 6}, {0, 0, 7, 100}},
                                           ChainCase{"empty pieces are left out", {0, 3, 0, 2}, {2}},
                                           ChainCase{"broken after a part", {5, 5}, {7, -1}}));

} // namespace
