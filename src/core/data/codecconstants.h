#pragma once

#include <QtGlobal>

// Every value of the storage codec. Containers and tokens written by one set
// of values are readable only with the same set: changing any of them makes
// every stored settings file, cached document and token unreadable (the
// reference vectors in the codec tests fail on purpose).
namespace edb {

// The seed of the substitution tables is a build setting (BRIMLET_EDB_TABLE_SEED).
#ifndef BRIMLET_EDB_TABLE_SEED
#error "BRIMLET_EDB_TABLE_SEED must be defined by the build"
#endif
constexpr quint32 kTableSeed = quint32(BRIMLET_EDB_TABLE_SEED);

constexpr int kRowCount = 127;
constexpr int kHeaderSize = 8;      // container: mode, row offset, key (2), checksum (4)
constexpr int kTokenHeaderSize = 5; // token: mode, checksum (4)
constexpr char kModeStored = 1;
constexpr char kModeCompressed = 2;
constexpr int kCompressThreshold = 128;
constexpr int kCompressLevel = 9;
// A compressed payload declaring more than this is refused before anything
// is allocated for it.
constexpr quint32 kMaxUncompressedSize = 256u * 1024u * 1024u;

// Checksum: c = c * M + (signed byte), wrapping.
constexpr quint32 kChecksumStart = 0x2F6B1D35u;
constexpr quint32 kChecksumMultiplier = 0x01000193u;

// Table generator: a 32-bit LCG; the swap position is bits 16..23 of the state.
constexpr quint32 kTableMultiplier = 1664525u;
constexpr quint32 kTableIncrement = 1013904223u;
constexpr int kTableShift = 16;

// Row order of a key: a 32-bit LCG started at the key; bits 8..22 modulo the count.
constexpr quint32 kOrderMultiplier = 22695477u;
constexpr quint32 kOrderIncrement = 1u;
constexpr int kOrderShift = 8;
constexpr quint32 kOrderMask = 0x7FFFu;

// The two time-seeded generators of a container's row offset and key.
constexpr quint32 kRandom15Multiplier = 214013u;
constexpr quint32 kRandom15Increment = 2531011u;
constexpr quint32 kRandom32Multiplier = 1103515245u;
constexpr quint32 kRandom32Increment = 12345u;
constexpr quint32 kKeyModulus = 65521u; // largest prime below 2^16

// A token's row offset and key, derived from its checksum.
constexpr quint32 kTokenRowModulus = 127u;
constexpr quint32 kTokenKeyModulus = 65519u;

// Token characters: Base64 text, '+' '/' '=' mapped to '-' '_' '.', the 62
// letters and digits permuted among themselves. Everything it produces is
// safe in file names and command-line arguments.
constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
constexpr char kTokenAlphabet[] =
    "EmZApg7INrWQs2cPGuB1FtqaXRLDx89fwze5JdYKHoSnOMVC6yhTbi0l4U3kvj-_.";

} // namespace edb
