#pragma once
// The BootTable: the Linux package's first program (stub/boot/, in C)
// records where the launcher lies in the package file, deflated, and where
// the launcher's own copies of the builder's tables lie in its image. The
// join step (kv_join_stub) writes it; the first program reads it, inflates
// the launcher into memory, puts its own tables (the ones the builder
// filled) over the launcher's, and runs it with the package file open.
// Plain C, so both the C first program and the C++ join step use this one
// reader and writer.
//
// Layout of the table image (KV_BOOT_TABLE_INITIALISER, table_images.h):
// marker (60), the 100-byte data area, marker (60), one zero byte. Data
// area, each a little-endian u32: not-joined flag (1 as shipped), the
// deflated launcher's offset from the first byte of the file, its length,
// the inflated launcher's length, and the offsets in the inflated launcher
// of its BrandTable, PackageTable and AffiliateBlock images; the rest zero.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#define KV_BOOT_MARKER_DISTANCE 160
#define KV_BOOT_DATA_OFFSET 60 /* in the table image */
#define KV_BOOT_DATA_SIZE 100

#define KV_BOOT_NOT_JOINED_AT 0
#define KV_BOOT_PACKED_OFFSET_AT 4
#define KV_BOOT_PACKED_LENGTH_AT 8
#define KV_BOOT_LAUNCHER_LENGTH_AT 12
#define KV_BOOT_BRAND_AT 16
#define KV_BOOT_PACKAGE_AT 20
#define KV_BOOT_AFFILIATE_AT 24

// The environment variable that tells the launcher which open descriptor is
// the package file (it runs from memory, so its own file is no package).
#define KV_PACKAGE_FD_VARIABLE "LOFTMERE_PACKAGE_FD"

#ifdef __cplusplus
namespace kv {
extern "C" {
#endif

struct kv_boot_table {
    int joined;                /* 0: the table is as shipped */
    uint32_t packedOffset;     /* the deflated launcher, from the first byte of the file */
    uint32_t packedLength;
    uint32_t launcherLength;   /* once inflated */
    uint32_t brandAt;          /* the launcher's table images, in the inflated launcher */
    uint32_t packageAt;
    uint32_t affiliateAt;
};

static inline uint32_t kv_boot_get_u32(const unsigned char* data, size_t at)
{
    return (uint32_t)data[at] | ((uint32_t)data[at + 1] << 8) | ((uint32_t)data[at + 2] << 16) |
           ((uint32_t)data[at + 3] << 24);
}

static inline void kv_boot_put_u32(unsigned char* data, size_t at, uint32_t value)
{
    data[at] = (unsigned char)value;
    data[at + 1] = (unsigned char)(value >> 8);
    data[at + 2] = (unsigned char)(value >> 16);
    data[at + 3] = (unsigned char)(value >> 24);
}

// Reads the 100-byte data area. Always succeeds; a table as shipped reads as
// not joined with every number 0.
static inline struct kv_boot_table kv_read_boot_table(const unsigned char* data)
{
    struct kv_boot_table table;
    memset(&table, 0, sizeof table);
    if (kv_boot_get_u32(data, KV_BOOT_NOT_JOINED_AT) != 0)
        return table;
    table.joined = 1;
    table.packedOffset = kv_boot_get_u32(data, KV_BOOT_PACKED_OFFSET_AT);
    table.packedLength = kv_boot_get_u32(data, KV_BOOT_PACKED_LENGTH_AT);
    table.launcherLength = kv_boot_get_u32(data, KV_BOOT_LAUNCHER_LENGTH_AT);
    table.brandAt = kv_boot_get_u32(data, KV_BOOT_BRAND_AT);
    table.packageAt = kv_boot_get_u32(data, KV_BOOT_PACKAGE_AT);
    table.affiliateAt = kv_boot_get_u32(data, KV_BOOT_AFFILIATE_AT);
    return table;
}

// Marks the 100-byte data area joined with table's numbers; the rest is zeroed.
static inline void kv_write_boot_table(unsigned char* data, const struct kv_boot_table* table)
{
    memset(data, 0, KV_BOOT_DATA_SIZE);
    kv_boot_put_u32(data, KV_BOOT_PACKED_OFFSET_AT, table->packedOffset);
    kv_boot_put_u32(data, KV_BOOT_PACKED_LENGTH_AT, table->packedLength);
    kv_boot_put_u32(data, KV_BOOT_LAUNCHER_LENGTH_AT, table->launcherLength);
    kv_boot_put_u32(data, KV_BOOT_BRAND_AT, table->brandAt);
    kv_boot_put_u32(data, KV_BOOT_PACKAGE_AT, table->packageAt);
    kv_boot_put_u32(data, KV_BOOT_AFFILIATE_AT, table->affiliateAt);
}

#ifdef __cplusplus
} // extern "C"
} // namespace kv
#endif
