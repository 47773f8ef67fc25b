#pragma once

// What a later start and the primary instance agree on, in plain C++: the
// front program that hands a command line over reads this without Qt.
namespace platform::instanceprotocol {

// The frame a secondary sends: the magic, its instance id and the message
// length (both 32-bit big-endian), then the message. The primary answers
// one ackByte once it has the whole frame.
inline constexpr char frameMagic[] = "BRIM";
inline constexpr int frameMagicSize = 4;
inline constexpr int frameHeaderSize = 12;
inline constexpr char ackByte = 'A';

// Messages longer than this are refused: a command line is far shorter.
inline constexpr int maxMessageBytes = 4 * 1024 * 1024;

// A secondary has this long from connecting to send its whole frame; the
// primary drops one that has not by then. Within it a frame once begun is
// sent whole, however short the hand-over's own deadline.
inline constexpr int peerTimeoutMs = 5000;

// In the instance folder "<runtime folder>/<name>" (or, without a runtime
// folder, "<cache folder>/<name><fallbackFolderSuffix>"), the primary
// listens on "<name><socketSuffix>" and holds "<name><lockSuffix>".
inline constexpr char socketSuffix[] = ".socket";
inline constexpr char lockSuffix[] = ".lock";
inline constexpr char fallbackFolderSuffix[] = "-instance";

} // namespace platform::instanceprotocol
