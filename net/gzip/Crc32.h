// The CRC-32 that gzip members carry in their trailer (reflected IEEE polynomial 0xEDB88320,
// all-ones start value and final complement). Used by TGzipDecompressStream to check the
// decoded data as it passes through.
#pragma once
#include <cstddef>
#include <cstdint>

// Continues a running CRC over more bytes; start with 0. Chained calls over consecutive pieces
// give the CRC of the whole, so the value can be carried across writes.
uint32_t UpdateCrc32(uint32_t crc, const void* data, size_t count);
