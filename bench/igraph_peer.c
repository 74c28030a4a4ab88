/* A peer for the benchmark: what a user would write for speed with the
 * igraph C library. Reads a scenario stream on standard input, builds each
 * scenario's bipartite graph from an exact reach test over every pair, and
 * writes the size of igraph's maximum bipartite matching in the same blocks
 * as reachmatch. With the argument --pairs it writes the number of reachable
 * pairs instead, the figure of the floor probe, to check that probe.
 */
#include <igraph.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

__extension__ typedef unsigned __int128 u128;

static char *text;
static size_t text_len, text_pos;

static void read_all(void) {
  size_t cap = 1 << 20;
  text = malloc(cap);
  for (size_t got; text && (got = fread(text + text_len, 1, cap - text_len, stdin)) > 0;) {
    text_len += got;
    if (text_len == cap) text = realloc(text, cap *= 2);
  }
  if (!text) {
    fputs("igraph_peer: out of memory\n", stderr);
    exit(1);
  }
}

/* The next number: a sign and digits, after whatever white space. The
 * stream is the benchmark's own, so nothing is checked. */
static int32_t number(void) {
  while (text_pos < text_len && text[text_pos] != '-' && text[text_pos] != '+' &&
         (unsigned)(text[text_pos] - '0') > 9)
    ++text_pos;
  int negative = text_pos < text_len && text[text_pos] == '-';
  if (text_pos < text_len && (text[text_pos] == '-' || text[text_pos] == '+')) ++text_pos;
  int64_t v = 0;
  while (text_pos < text_len && (unsigned)(text[text_pos] - '0') <= 9)
    v = v * 10 + (text[text_pos++] - '0');
  return (int32_t)(negative ? -v : v);
}

static uint64_t magnitude(int64_t v) { return v < 0 ? (uint64_t)-v : (uint64_t)v; }

/* Distance at most |t * s|, inclusive: the squares of 33-bit differences and
 * of a reach below 2^62 all fit in 128 bits. */
static int reaches(int32_t t, int32_t ax, int32_t ay, int32_t s, int32_t tx, int32_t ty) {
  uint64_t ex = magnitude((int64_t)ax - tx), ey = magnitude((int64_t)ay - ty);
  uint64_t r = magnitude(t) * magnitude(s);
  return (u128)ex * ex + (u128)ey * ey <= (u128)r * r;
}

enum { kMax = 3009 };
static int32_t ax[kMax], ay[kMax], as[kMax], tx[kMax], ty[kMax];

/* Agents are vertices 0..n-1, targets n..n+m-1; edges of reachable pairs. */
static igraph_integer_t solve(int32_t t, int32_t n, int32_t m, int pairs_only) {
  igraph_vector_int_t edges;
  igraph_vector_int_init(&edges, 0);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t k = 0; k < m; ++k)
      if (reaches(t, ax[j], ay[j], as[j], tx[k], ty[k])) {
        igraph_vector_int_push_back(&edges, j);
        igraph_vector_int_push_back(&edges, n + k);
      }
  igraph_integer_t count = igraph_vector_int_size(&edges) / 2;
  if (!pairs_only && count > 0) {
    igraph_t graph;
    igraph_vector_bool_t types;
    igraph_create(&graph, &edges, n + m, IGRAPH_UNDIRECTED);
    igraph_vector_bool_init(&types, n + m);
    for (int32_t k = 0; k < m; ++k) VECTOR(types)[n + k] = 1;
    igraph_maximum_bipartite_matching(&graph, &types, &count, NULL, NULL, NULL, 0);
    igraph_vector_bool_destroy(&types);
    igraph_destroy(&graph);
  }
  igraph_vector_int_destroy(&edges);
  return count;
}

int main(int argc, char **argv) {
  int pairs_only = argc > 1 && strcmp(argv[1], "--pairs") == 0;
  read_all();
  int32_t scenarios = number();
  for (int32_t i = 1; i <= scenarios; ++i) {
    int32_t t = number(), n = number();
    for (int32_t j = 0; j < n; ++j) ax[j] = number(), ay[j] = number(), as[j] = number();
    int32_t m = number();
    for (int32_t k = 0; k < m; ++k) tx[k] = number(), ty[k] = number();
    printf("Scenario #%d:\n%" IGRAPH_PRId "\n\n", i, solve(t, n, m, pairs_only));
  }
  free(text);
  return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
}
