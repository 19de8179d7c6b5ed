// zchart's rules done the plain way, with stdio and no care for speed: the
// yardstick that shows what the tuned reader and writer are worth.
// Run: zchart_straight_port DATAFILE PLOTFILE
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// On a platform with a 53-bit or 113-bit long double the intermediate results would round
// differently before they are narrowed to float, and a mark could land one unit off, so such a
// build stops here.
static_assert(std::numeric_limits<long double>::digits == 64,
              "the marks need long double with a 64-bit significand");

// The chart at a chord angle of 1 degree, line by line.
constexpr const char* kFrame =
    "IN;SP1;PA;SR.02,.03;\r\n"
    "PU0,0;CI100;PU-100,0;PD100,0;\r\n"
    "PU50,0;CI50,1;PU66.7,0;CI33.3,1;PU33.3,0;CI66.7,1;PU;PU16.7,0;CI83.3,1;PU83.3,0;CI16.7,1;\r\n"
    "PU100,0;PD;AR0,100,-90,1;PU100,0;PD;AR0,-100,90,1;\r\n"
    "PU100,0;PD;AR0,20,-156,1;PU100,0;PD;AR0,-20,156,1;\r\n"
    "PU100,0;PD;AR0,50,-127,1;PU100,0;PD;AR0,-50,127,1;\r\n"
    "PU100,0;PD;AR0,200,-53,1;PU100,0;PD;AR0,-200,53,1;\r\n"
    "PU100,0;PD;AR0,500,-22.5,1;PU100,0;PD;AR0,-500,22.5,1;\r\n"
    "PU1,1;LB1\x03;PU-33,1;LB.5\x03;PU35,1;LB2\x03;PU-66,1;LB.2\x03;PU68,1;LB5\x03;"
    "PU-2,102;LB+1\x03;PU-2,-104;LB-1\x03;"
    "PU-69,81;LB+.5\x03;PU-69,-83;LB-.5\x03;"
    "PU-102,40;LB+.2\x03;PU-102,-40;LB-.2\x03;"
    "PU62,81;LB+2\x03;PU62,-82;LB-2\x03;"
    "PU94,38;LB+5\x03;PU94,-40;LB-5\x03;"
    "PU-104,-1;LB0\x03;PU104,-1;DI0,1;LB8\x03;DI1,0;\r\n";

// trunc(100 · coefficient) − 1, when the product lies within ±2^63.
bool cornerCoordinate(float coefficient, long long& corner) {
  const long double plotUnits = 100.0L * coefficient;
  // The negated form turns away NaN along with products out of range. The strict bounds keep the
  // cast defined and leave room to subtract 1 without overflow.
  if (!(plotUnits > -0x1p63L && plotUnits < 0x1p63L)) return false;
  // The cast drops the fraction toward zero on both sides: 0.5 gives 50 and corner 49, -0.5 gives
  // -50 and corner -51, and 0 gives -1.
  corner = static_cast<long long>(plotUnits) - 1;
  return true;
}

// The lower left corner of the mark for r + jx against z0, as zchart computes it.
bool mapPoint(float z0, float realPart, float imaginaryPart, long long& cornerX, long long& cornerY) {
  // This also catches -0.0; a NaN z0 passes here and is stopped by the finite check on the
  // quotients.
  if (z0 == 0.0f) return false;
  // The quotients are rounded to float before the extended arithmetic starts. For 100 + j0 against
  // 50, r is 2 and x is 0, so m is 9, u is 1/3 and v is 0, which puts the corner at 32,-1.
  const float r = realPart / z0;
  const float x = imaginaryPart / z0;
  if (!std::isfinite(r) || !std::isfinite(x)) return false;
  const long double rPlusOne = static_cast<long double>(r) + 1.0L;
  const long double xExtended = x;
  const long double m = rPlusOne * rPlusOne + xExtended * xExtended;
  // Only r = -1 with x = 0 gets here, for example -50 + j0 against 50, where the reflection
  // coefficient has a pole.
  if (m == 0.0L) return false;
  const float u = static_cast<float>(1.0L - (rPlusOne * 2.0L) / m);
  const float v = static_cast<float>((xExtended * 2.0L) / m);
  // Close to the pole the narrowing can overflow: with r = -1, v is 2/x, so an x of 1e-40 gives
  // about 2e40, past the largest float.
  if (!std::isfinite(u) || !std::isfinite(v)) return false;
  return cornerCoordinate(u, cornerX) && cornerCoordinate(v, cornerY);
}

// Closing the plot flushes what stdio still holds, so a failed write may show only here; 255 then
// replaces whatever status the run had reached.
int finish(std::FILE* data, std::FILE* plot, int status) {
  std::fclose(data);
  if (std::fclose(plot) != 0) return 255;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("Usage: zchart_straight_port DATAFILE PLOTFILE\n", stderr);
    return 2;
  }
  std::FILE* data = std::fopen(argv[1], "rb");
  if (data == nullptr) {
    std::printf("Impossibile aprire il file %s\n", argv[1]);
    return 1;
  }
  // The plot is opened second, so a data file that can't be opened leaves an existing plot
  // untruncated.
  std::FILE* plot = std::fopen(argv[2], "wb");
  if (plot == nullptr) {
    std::fclose(data);
    std::printf("Impossibile aprire il file %s\n", argv[2]);
    return 1;
  }

  float z0 = 0.0f;
  // The result is kept rather than acted on at once, because the frame goes into the plot even
  // when z0 can't be read.
  const bool z0Read = std::fscanf(data, "%f", &z0) == 1;
  std::fputs(kFrame, plot);
  if (!z0Read) {
    std::printf("Errore nel file d'ingresso\n");
    return finish(data, plot, 1);
  }
  for (int entry = 1; entry <= 8; ++entry) {
    int number = 0;
    char word[80];
    // Entries must be numbered 1 to 8 in order. The width of 79 leaves room for the terminating
    // null in word.
    if (std::fscanf(data, "%d %79s", &number, word) != 2 || number != entry) {
      std::printf("Errore nel file d'ingresso\n");
      return finish(data, plot, 1);
    }
    // Entries 1 to 4 form a column at x = -100 and 5 to 8 one at x = 0. Both columns run from y =
    // -110 to -140: entry 5 gives -60 - 50 = -110, level with entry 1.
    std::fprintf(plot, "PU%d,%d;SP%d;ER2,2;LB    %s\x03;\r\n", entry <= 4 ? -100 : 0,
                 (entry <= 4 ? -100 : -60) - 10 * entry, entry, word);
  }

  std::printf("ZCHART ");
  float realPart = 0.0f;
  float imaginaryPart = 0.0f;
  int pen = 0;
  for (long long ordinal = 1;; ++ordinal) {
    // EOF means that the input ended before a first number, the normal end of the loop. A record
    // cut short gives 1 or 2 and text that is no number gives 0, and both are errors.
    const int values = std::fscanf(data, "%f %f %d", &realPart, &imaginaryPart, &pen);
    if (values == EOF) break;
    if (values != 3) {
      std::printf("\nErrore lettura file dati\n");
      return finish(data, plot, 1);
    }
    long long cornerX = 0;
    long long cornerY = 0;
    // The first point that can't be mapped ends the run; the marks before it stay in the plot.
    if (!mapPoint(z0, realPart, imaginaryPart, cornerX, cornerY)) {
      std::printf("\nErrore di calcolo nel punto %lld\n", ordinal);
      return finish(data, plot, 1);
    }
    std::printf(".");
    std::fprintf(plot, "SP%d;PU%lld,%lld;ER2,2\r\n", pen, cornerX, cornerY);
  }
  std::printf(" Fine\n");
  return finish(data, plot, 0);
}
