// CRC-32 (reflected, 0xEDB88320), bitwise and through a table built on first use.
typedef unsigned int u32;
typedef unsigned char u8;

static u32 crc_table[256];
static int crc_table_ready;

u32 crc32_bitwise(const u8* data, int length) {
    u32 crc = 0xFFFFFFFFu;
    for (int i = 0; i < length; i++) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; bit++) crc = (crc >> 1) ^ (0xEDB88320u & -(crc & 1));
    }
    return ~crc;
}

static void crc32_make_table(void) {
    for (u32 n = 0; n < 256; n++) {
        u32 c = n;
        for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        crc_table[n] = c;
    }
    crc_table_ready = 1;
}

u32 crc32_table(const u8* data, int length) {
    if (!crc_table_ready) crc32_make_table();
    u32 crc = 0xFFFFFFFFu;
    while (length-- > 0) crc = crc_table[(crc ^ *data++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Both ways over the same buffer; the results land in out[0] and out[1].
void crc32_test(const u8* data, int length, u32* out) {
    out[0] = crc32_bitwise(data, length);
    out[1] = crc32_table(data, length);
}
