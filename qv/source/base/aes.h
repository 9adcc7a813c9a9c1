#pragma once
// AES-128 (FIPS 197): key schedules, single blocks, and CBC over whole blocks.
#include "base/qvtypes.h"

namespace Qv {

// Key schedules are 176 bytes: 11 round keys of 16 bytes.
constexpr s32 AES128_SCHEDULE_SIZE = 176;

// Expands a 16-byte key into the encryption schedule (the FIPS 197 expansion,
// byte for byte).
void aes128CalculateCryptKey(const void* key, void* schedule);
// Expands a 16-byte key into the schedule of the equivalent inverse cipher.
void aes128CalculateDecryptKey(const void* key, void* schedule);

// One 16-byte block in place.
void aes128CryptWithCryptKey(void* block, const void* schedule);
void aes128DecryptWithDecryptKey(void* block, const void* schedule);

// CBC in place with an all-zero initialisation vector over the whole 16-byte
// blocks of the data; a final partial block (length mod 16 bytes) is left
// unchanged.
void aes128CbcCrypt(void* data, s32 length, const void* key);
void aes128CbcDecrypt(void* data, s32 length, const void* key);

} // namespace Qv
