/* The floor of a whole process over a session: a bare C program that only
 * inflates the sample entries of a .sr file (a zip) with zlib, streaming into
 * a small buffer it throws away. bench/run builds it with cc and times it
 * beside `railsnoop decode --quiet` on the same file.
 *
 *   inflate-only FILE.sr      prints the inflated bytes of the logic-* entries
 */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

static uint32_t Get16(const unsigned char* p) { return p[0] | (uint32_t)p[1] << 8; }
static uint32_t Get32(const unsigned char* p) { return Get16(p) | Get16(p + 2) << 16; }

/* Inflates one raw deflate stream from data; returns the bytes it used. */
static size_t Inflate(const unsigned char* data, size_t size, unsigned long long* out) {
    static unsigned char piece[1 << 16];
    z_stream z;
    memset(&z, 0, sizeof z);
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return 0;
    z.next_in = (unsigned char*)data;
    z.avail_in = (uInt)(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size);
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = piece;
        z.avail_out = sizeof piece;
        status = inflate(&z, Z_NO_FLUSH);
        *out += sizeof piece - z.avail_out;
    }
    const size_t used = z.total_in;
    inflateEnd(&z);
    return status == Z_STREAM_END ? used : 0;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: inflate-only FILE.sr\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        perror(argv[1]);
        return 2;
    }
    const size_t size = (size_t)st.st_size;
    const unsigned char* zip = mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (zip == MAP_FAILED) {
        perror(argv[1]);
        return 2;
    }
    unsigned long long inflated = 0, other = 0;
    size_t at = 0;
    /* The entries' local headers, one after another. */
    while (at + 30 <= size && Get32(zip + at) == 0x04034b50u) {
        const unsigned char* header = zip + at;
        const uint32_t flags = Get16(header + 6), method = Get16(header + 8);
        const uint32_t nameLength = Get16(header + 26), extraLength = Get16(header + 28);
        size_t data = at + 30 + nameLength + extraLength;
        size_t stored = Get32(header + 18);
        const int samples = nameLength >= 6 && memcmp(header + 30, "logic-", 6) == 0;
        if (method == 8 && (samples || (flags & 8))) {
            const size_t used = Inflate(zip + data, size - data, samples ? &inflated : &other);
            if (used == 0) break;
            stored = used;
        }
        at = data + stored;
        if (flags & 8) at += Get32(zip + at) == 0x08074b50u ? 16 : 12;
    }
    printf("%llu\n", inflated);
    return 0;
}
