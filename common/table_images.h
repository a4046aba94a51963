#pragma once
// Plain macros, so the C first program (stub/boot/) expands them too.


// Initialisers of the tables a program carries in its image. Expand each one
// exactly once, in the program that owns the table, as the initialiser of an
// unsigned char array of the size given next to it, e.g.
//
//   extern "C" {
//   __attribute__((used)) unsigned char g_abBrandTable[KV_BRAND_TABLE_IMAGE_SIZE] =
//       KV_BRAND_TABLE_INITIALISER;
//   }
//
// and read it only through CopyEmbeddedBytes (embedded_table.h).
//
// The string literal's implicit terminating zero is the last byte of each
// image. Only these macros spell the markers out, so a program that expands a
// macro once holds that marker exactly twice.

// One placeholder field: 99 digits and a zero byte (100 bytes).
#define KV_PLACEHOLDER_FIELD "123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789" "\0"
#define KV_PLACEHOLDER_FIELD_X10 \
    KV_PLACEHOLDER_FIELD KV_PLACEHOLDER_FIELD KV_PLACEHOLDER_FIELD KV_PLACEHOLDER_FIELD \
    KV_PLACEHOLDER_FIELD KV_PLACEHOLDER_FIELD KV_PLACEHOLDER_FIELD KV_PLACEHOLDER_FIELD \
    KV_PLACEHOLDER_FIELD KV_PLACEHOLDER_FIELD
#define KV_PLACEHOLDER_FIELD_X100 \
    KV_PLACEHOLDER_FIELD_X10 KV_PLACEHOLDER_FIELD_X10 KV_PLACEHOLDER_FIELD_X10 KV_PLACEHOLDER_FIELD_X10 \
    KV_PLACEHOLDER_FIELD_X10 KV_PLACEHOLDER_FIELD_X10 KV_PLACEHOLDER_FIELD_X10 KV_PLACEHOLDER_FIELD_X10 \
    KV_PLACEHOLDER_FIELD_X10 KV_PLACEHOLDER_FIELD_X10

#define KV_ZERO_X10 "\0\0\0\0\0\0\0\0\0\0"
#define KV_ZERO_X100 KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 \
    KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10

// BrandTable: marker, 1000 data bytes (ten placeholder fields), marker, the
// 100-byte title fallback field (99 digits and the literal's own zero).
#define KV_BRAND_TABLE_IMAGE_SIZE 1220
#define KV_BRAND_TABLE_INITIALISER \
    "dbaxr[ut095noosernf34985y9237yrjnlms84thzcne9hwjoelkm8u59843" KV_PLACEHOLDER_FIELD_X10 "dbaxr[ut095noosernf34985y9237yrjnlms84thzcne9hwjoelkm8u59843" "123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"

// PackageTable: marker, 20800 data bytes (208 placeholder fields), marker and
// one zero byte (the literal's own).
#define KV_PACKAGE_TABLE_IMAGE_SIZE 20921
#define KV_PACKAGE_TABLE_INITIALISER \
    "pmaxr[ut095noosernf34985y9237yrjnlms84thzcne9hwjoelkm8u59843" KV_PLACEHOLDER_FIELD_X100 KV_PLACEHOLDER_FIELD_X100 \
    KV_PLACEHOLDER_FIELD KV_PLACEHOLDER_FIELD KV_PLACEHOLDER_FIELD KV_PLACEHOLDER_FIELD \
    KV_PLACEHOLDER_FIELD KV_PLACEHOLDER_FIELD KV_PLACEHOLDER_FIELD KV_PLACEHOLDER_FIELD \
    "pmaxr[ut095noosernf34985y9237yrjnlms84thzcne9hwjoelkm8u59843"

// AffiliateBlock: marker, 100-byte text field (placeholder), marker and one
// zero byte (the literal's own).
#define KV_AFFILIATE_BLOCK_IMAGE_SIZE 221
#define KV_AFFILIATE_BLOCK_INITIALISER \
    "affiliatebrandblock[457j673b4230345p567v623zp3435t565kq7567]" KV_PLACEHOLDER_FIELD "affiliatebrandblock[457j673b4230345p567v623zp3435t565kq7567]"

// CompilerTable: marker, not-merged flag 1, offset 0, length 0, 988 zero
// bytes, marker (its last byte is the literal's own zero, outside the table).
#define KV_COMPILER_TABLE_IMAGE_SIZE 1121
#define KV_COMPILER_TABLE_INITIALISER \
    "compiler095noosernf34985y9237yrjnlms84thzcne9hwjoelkm8u59843" "\1\0\0\0" "\0\0\0\0" "\0\0\0\0" \
    KV_ZERO_X100 KV_ZERO_X100 KV_ZERO_X100 KV_ZERO_X100 KV_ZERO_X100 \
    KV_ZERO_X100 KV_ZERO_X100 KV_ZERO_X100 KV_ZERO_X100 \
    KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 \
    "\0\0\0\0\0\0\0\0" \
    "compiler095noosernf34985y9237yrjnlms84thzcne9hwjoelkm8u59843"

// ViewerTable (the launcher's): marker, not-joined flag 1, offset 0, length
// 0, 88 zero bytes, marker and one zero byte (the literal's own).
#define KV_VIEWER_TABLE_IMAGE_SIZE 221
#define KV_VIEWER_TABLE_INITIALISER \
    "viewertable[8q2m9x4k1v8c3n6b5z0p7w2r9t4y1u8i3o6a5s0d7f2g9h4]" "\1\0\0\0" "\0\0\0\0" "\0\0\0\0" \
    KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 \
    "\0\0\0\0\0\0\0\0" \
    "viewertable[8q2m9x4k1v8c3n6b5z0p7w2r9t4y1u8i3o6a5s0d7f2g9h4]"

// WindowsStubTable (the builder's, beside its CompilerTable): marker,
// not-merged flag 1, offset 0, length 0, 88 zero bytes, marker and one zero
// byte (the literal's own).
#define KV_WINDOWS_STUB_TABLE_IMAGE_SIZE 221
#define KV_WINDOWS_STUB_TABLE_INITIALISER \
    "winstubtable[5k2w8r1m6q3z9c4v7b0n5x2p8t1y6u3i9o4a7s0d5f2g8h]" "\1\0\0\0" "\0\0\0\0" "\0\0\0\0" \
    KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 \
    "\0\0\0\0\0\0\0\0" \
    "winstubtable[5k2w8r1m6q3z9c4v7b0n5x2p8t1y6u3i9o4a7s0d5f2g8h]"

// BootTable (the first program's, stub/boot/): marker, not-joined flag 1,
// 96 zero bytes, marker and one zero byte (the literal's own).
#define KV_BOOT_TABLE_IMAGE_SIZE 221
#define KV_BOOT_TABLE_INITIALISER \
    "boottable[3h8d1k6w2q9z5m0x7c4v1b8n3p6r0t5y2u9i4o7a1s6d3f8j2]" "\1\0\0\0" \
    KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 KV_ZERO_X10 \
    "\0\0\0\0\0\0" \
    "boottable[3h8d1k6w2q9z5m0x7c4v1b8n3p6r0t5y2u9i4o7a1s6d3f8j2]"
