/* Writes a standings file of COUNT records to FILE: for each record a points
 * line and a name line, CR LF line ends, points falling from about 300 to 0
 * as in a sorted list, names of 12 to 22 characters.
 * Usage: gen_standings COUNT SEED FILE */
#include <stdio.h>
#include <stdlib.h>

static const char *const first[] = {"Maren", "Tobias", "Idris", "Juno",    "Ada",  "Elias",
                                    "Noor",  "Pia",    "Rafe",  "Saoirse", "Ilse", "Omar",
                                    "Kit",   "Vera",   "Hugo",  "Lena"};
static const char *const last[] = {"Oakes", "Wren",  "Callow", "Farr",   "Quinlan", "Moss",
                                   "Hale",  "Ruiz",  "Novak",  "Brandt", "Iyer",    "Keane",
                                   "Lund",  "Price", "Szabo",  "Tull"};

int main(int argc, char **argv) {
  unsigned long count, i, seed;
  FILE *out;
  char buf[1 << 16];
  if (argc != 4) {
    fputs("usage: gen_standings COUNT SEED FILE\n", stderr);
    return 2;
  }
  count = strtoul(argv[1], NULL, 10);
  seed = strtoul(argv[2], NULL, 10);
  out = fopen(argv[3], "wb");
  if (out == NULL) {
    perror(argv[3]);
    return 2;
  }
  setvbuf(out, buf, _IOFBF, sizeof buf);
  for (i = 0; i < count; ++i) {
    unsigned long points = (count - i) * 300UL / count;
    seed = seed * 1103515245UL + 12345UL;
    /* at most 7 + 1 + 7 + 1 + 7 = 22 characters before the line end */
    fprintf(out, "%lu\r\n%s %s %lu\r\n", points, first[(seed >> 16) & 15], last[(seed >> 20) & 15],
            i + 1);
  }
  if (fclose(out) != 0) {
    perror(argv[3]);
    return 2;
  }
  return 0;
}
