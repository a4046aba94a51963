// The Linux package's first program. It is small so the package is: the
// launcher (static glibc and the runtime, about 1.2 MB) travels deflated
// behind it, and this program inflates it into a sealed memory file and
// becomes it (fexecve: the same process, so signals and the exit code are
// the launcher's own), with argv as given and the package file left open
// for it (KV_PACKAGE_FD_VARIABLE). The builder fills the tables here; they
// are put over the launcher's copies before it runs, so the launcher reads
// them from its own image as when it was the first program. (The window
// program travels deflated too; the launcher inflates it.)
//
// Static with musl: it needs nothing of the reader's machine but the kernel.
// Where the kernel will not run a memory file (no memfd_create, or
// vm.memfd_noexec=2), the launcher goes into a private file instead, which
// is unlinked before it is run, so nothing is left on disk either way.

#define _GNU_SOURCE

#include "common/boot_table.h"
#include "common/table_images.h"

#include <libdeflate.h>

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

// No launcher is larger; a table that says so is damaged.
#define KV_MOST_LAUNCHER_BYTES (64u * 1024u * 1024u)

extern char** environ;

// The builder finds these in the package file by their markers and fills
// them; the join step fills the BootTable. "used" keeps them in the image.
__attribute__((used)) unsigned char g_abBootTable[KV_BOOT_TABLE_IMAGE_SIZE] = KV_BOOT_TABLE_INITIALISER;
__attribute__((used)) unsigned char g_abBrandTable[KV_BRAND_TABLE_IMAGE_SIZE] = KV_BRAND_TABLE_INITIALISER;
__attribute__((used)) unsigned char g_abPackageTable[KV_PACKAGE_TABLE_IMAGE_SIZE] = KV_PACKAGE_TABLE_INITIALISER;
__attribute__((used)) unsigned char g_abAffiliateBlock[KV_AFFILIATE_BLOCK_IMAGE_SIZE] =
    KV_AFFILIATE_BLOCK_INITIALISER;

static const char kDamaged[] = "This package is damaged: its launcher cannot be unpacked.";
static const char kCannotStart[] = "The package cannot start its launcher: ";
static const char kOwnFileUnreadable[] = "The package cannot read its own file: /proc/self/exe";

// The builder writes the tables after compilation: read them through a
// volatile view, never through values folded from the initialiser.
static void CopyEmbedded(const volatile unsigned char* source, size_t length, unsigned char* target)
{
    for (size_t i = 0; i < length; ++i)
        target[i] = source[i];
}

static int Say(const char* first, const char* second)
{
    struct iovec parts[3] = {
        {(void*)first, strlen(first)}, {(void*)second, strlen(second)}, {(void*)"\n", 1}};
    ssize_t written;
    do
        written = writev(STDERR_FILENO, parts, 3);
    while (written < 0 && errno == EINTR);
    return 1;
}

static int WriteAll(int fd, const unsigned char* bytes, size_t length)
{
    while (length > 0) {
        const ssize_t n = write(fd, bytes, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        bytes += n;
        length -= (size_t)n;
    }
    return 1;
}

static int Fits(uint64_t at, uint64_t length, uint64_t size)
{
    return at <= size && length <= size - at;
}

// Puts one of this program's tables over the launcher's copy, once the
// launcher's copy is seen to begin with the same marker.
static int PlaceTable(unsigned char* launcher, uint32_t launcherLength, uint32_t at,
                      const volatile unsigned char* table, size_t size)
{
    if (!Fits(at, size, launcherLength))
        return 0;
    unsigned char marker[60];
    CopyEmbedded(table, sizeof marker, marker);
    if (memcmp(launcher + at, marker, sizeof marker) != 0)
        return 0;
    CopyEmbedded(table, size, launcher + at);
    return 1;
}

// The deflated launcher, mapped from the package file (until the exec or
// the end); NULL when the package does not hold it whole.
static const unsigned char* MapPacked(int package, const struct kv_boot_table* table)
{
    struct stat status;
    if (!table->joined || fstat(package, &status) != 0 ||
        !Fits(table->packedOffset, table->packedLength, (uint64_t)status.st_size) ||
        table->packedLength == 0 || table->launcherLength == 0 ||
        table->launcherLength > KV_MOST_LAUNCHER_BYTES)
        return NULL;
    const long page = sysconf(_SC_PAGESIZE);
    const size_t lead = table->packedOffset % (size_t)(page > 0 ? page : 4096);
    const void* mapping =
        mmap(NULL, lead + table->packedLength, PROT_READ, MAP_PRIVATE, package, (off_t)(table->packedOffset - lead));
    if (mapping == MAP_FAILED)
        return NULL;
    return (const unsigned char*)mapping + lead;
}

// Inflates the launcher into target (launcherLength bytes) and puts this
// program's tables over its copies; 0 when the bytes are not a whole
// launcher.
static int InflateLauncher(const unsigned char* packed, const struct kv_boot_table* table, unsigned char* target)
{
    struct libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    size_t inflated = 0;
    const int whole = inflater != NULL &&
                      libdeflate_deflate_decompress(inflater, packed, table->packedLength, target,
                                                    table->launcherLength, &inflated) == LIBDEFLATE_SUCCESS &&
                      inflated == table->launcherLength;
    libdeflate_free_decompressor(inflater);
    return whole &&
           PlaceTable(target, table->launcherLength, table->brandAt, g_abBrandTable, sizeof g_abBrandTable) &&
           PlaceTable(target, table->launcherLength, table->packageAt, g_abPackageTable, sizeof g_abPackageTable) &&
           PlaceTable(target, table->launcherLength, table->affiliateAt, g_abAffiliateBlock,
                      sizeof g_abAffiliateBlock);
}

enum Outcome { kNotRun, kNotWhole };

// Runs the launcher from a sealed memory file it is inflated into in place;
// returns only when it did not run (errno says why), or kNotWhole.
static enum Outcome RunFromMemory(const unsigned char* packed, const struct kv_boot_table* table, char** argv)
{
    // Where vm.memfd_noexec=1 makes memory files unexecutable unless asked
    // for (Linux 6.3 on), ask; older kernels refuse the flag, so ask without.
    int image = memfd_create("loftmere", MFD_CLOEXEC | MFD_ALLOW_SEALING | MFD_EXEC);
    if (image < 0 && errno == EINVAL)
        image = memfd_create("loftmere", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (image < 0)
        return kNotRun;
    enum Outcome outcome = kNotRun;
    void* target = MAP_FAILED;
    if (ftruncate(image, (off_t)table->launcherLength) == 0)
        target = mmap(NULL, table->launcherLength, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, image, 0);
    if (target != MAP_FAILED) {
        const int whole = InflateLauncher(packed, table, target);
        // The write seal needs the writable mapping gone.
        munmap(target, table->launcherLength);
        if (!whole) {
            outcome = kNotWhole;
        } else {
            fcntl(image, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
            fexecve(image, argv, environ);
        }
    }
    const int saved = errno;
    close(image);
    errno = saved;
    return outcome;
}

// Appends text to a path being built in place; 0 when it would not fit.
static int Append(char* path, size_t* used, const char* text)
{
    const size_t length = strlen(text);
    if (length >= PATH_MAX - *used)
        return 0;
    memcpy(path + *used, text, length + 1);
    *used += length;
    return 1;
}

static const char* PrivateFolderBase(void)
{
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime != NULL && runtime[0] == '/')
        return runtime;
    const char* temporary = getenv("TMPDIR");
    if (temporary != NULL && temporary[0] == '/')
        return temporary;
    return "/tmp";
}

// The launcher in a file of a folder of its own (mkdtemp: 0700), opened
// read-only; file and folder are gone before this returns, the open
// descriptor keeps the file until the launcher runs. -1 with errno set.
static int PrivateFileImage(const unsigned char* launcher, size_t length)
{
    char folder[PATH_MAX];
    size_t used = 0;
    folder[0] = '\0';
    if (!Append(folder, &used, PrivateFolderBase()) || !Append(folder, &used, "/loftmere-XXXXXX")) {
        errno = ENAMETOOLONG;
        return -1;
    }
    if (mkdtemp(folder) == NULL)
        return -1;
    char file[PATH_MAX];
    size_t fileUsed = 0;
    file[0] = '\0';
    Append(file, &fileUsed, folder);
    Append(file, &fileUsed, "/launcher");
    int image = -1;
    int saved = 0;
    const int writer = open(file, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (writer < 0) {
        saved = errno;
    } else {
        const int written = WriteAll(writer, launcher, length);
        saved = errno;
        // A descriptor open for writing would make the exec fail (ETXTBSY).
        if (close(writer) == 0 && written) {
            image = open(file, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            saved = errno;
        }
        unlink(file);
    }
    rmdir(folder);
    errno = saved;
    return image;
}

// Runs the launcher from a private file; returns only when it did not run
// (errno says why), or kNotWhole.
static enum Outcome RunFromFile(const unsigned char* packed, const struct kv_boot_table* table, char** argv)
{
    unsigned char* launcher = malloc(table->launcherLength);
    if (launcher == NULL)
        return kNotRun;
    if (!InflateLauncher(packed, table, launcher)) {
        free(launcher);
        return kNotWhole;
    }
    const int image = PrivateFileImage(launcher, table->launcherLength);
    free(launcher);
    if (image >= 0) {
        fexecve(image, argv, environ);
        const int saved = errno;
        close(image);
        errno = saved;
    }
    return kNotRun;
}

static void FormatNumber(int value, char* text)
{
    char digits[16];
    size_t count = 0;
    do {
        digits[count++] = (char)('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0)
        *text++ = digits[--count];
    *text = '\0';
}

int main(int argc, char** argv)
{
    (void)argc;
    unsigned char data[KV_BOOT_DATA_SIZE];
    CopyEmbedded(g_abBootTable + KV_BOOT_DATA_OFFSET, sizeof data, data);
    const struct kv_boot_table table = kv_read_boot_table(data);

    // Without close-on-exec: the launcher reads the course from it. Never
    // on a standard descriptor a caller left closed: the launcher takes
    // none of those for its package.
    int package = open("/proc/self/exe", O_RDONLY);
    if (package >= 0 && package <= STDERR_FILENO) {
        const int above = fcntl(package, F_DUPFD, STDERR_FILENO + 1);
        close(package);
        package = above;
    }
    if (package < 0)
        return Say(kOwnFileUnreadable, "");
    const unsigned char* packed = MapPacked(package, &table);
    if (packed == NULL)
        return Say(kDamaged, "");
    char number[16];
    FormatNumber(package, number);
    if (setenv(KV_PACKAGE_FD_VARIABLE, number, 1) != 0)
        return Say(kCannotStart, strerror(errno));
    if (RunFromMemory(packed, &table, argv) == kNotWhole || RunFromFile(packed, &table, argv) == kNotWhole)
        return Say(kDamaged, "");
    return Say(kCannotStart, strerror(errno));
}
