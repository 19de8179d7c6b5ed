#ifndef ZCHART_APP_MESSAGES_H
#define ZCHART_APP_MESSAGES_H

#include <string_view>

namespace zchart::messages {

inline constexpr std::string_view kLineEnd = "\n";

inline constexpr std::string_view kUsage =
    "ZCHART v1.0\n"
    "\n"
    "Uso: ZCHART <datafile> <hpglfile> [risoluzione (default=1)]\n"
    "\n"
    "Formato <datafile>:\n"
    "Prima riga --> {Impedenza di riferimento}\n"
    // "max 30 caratteri" is the usage text as shipped; the reader accepts
    // legend words of up to 79 bytes (DataFileReader::kMaxLegendWordLength).
    "8 righe di legenda dei colori --> {Numero penna} {Stringa senza spazi (max 30 caratteri)}\n"
    "Righe successive -->  {Parte reale}  {Parte immaginaria}  {Numero penna}\n"
    "Ciascun valore in {} e' rappresentato da un numero reale\n"
    "Esempio: (Z0=50; primo punto 20-j30 penna 3; secondo punto 13.2+j8 penna 4\n"
    "50\n"
    "1     -------\n"
    "2     -------\n"
    "3     Abcde\n"
    "4     Fghij\n"
    "5     -------\n"
    "6     -------\n"
    "7     -------\n"
    "8     -------\n"
    "20    -30\t   3\n"
    "13.2  8      4\n";

// Each is followed by the file name, then a line end.
inline constexpr std::string_view kCannotOpen = "Impossibile aprire il file ";
inline constexpr std::string_view kCannotWrite = "Errore di scrittura del file ";

// Each is followed by a line end.
// A reference impedance that is no number, or a legend entry refused.
inline constexpr std::string_view kBadReferenceOrLegend = "Errore nel file d'ingresso";
inline constexpr std::string_view kProgressEnd = " Fine";

// These stand on a line of their own after the progress dots.
inline constexpr std::string_view kReadFailure = "\nErrore lettura file dati";
// Followed by the point's ordinal number, then a line end.
inline constexpr std::string_view kCannotCompute = "\nErrore di calcolo nel punto ";

inline constexpr std::string_view kProgressStart = "ZCHART ";

// For tests and benchmarks only, on standard error: the value of
// ZCHART_FORCE_PATH, quoted, stands between the two.
inline constexpr std::string_view kForcedPathRefusedStart = "zchart: ZCHART_FORCE_PATH names no path: ";
inline constexpr std::string_view kForcedPathRefusedEnd = " (plain, sse2, avx or avx2)\n";
inline constexpr char kProgressDot = '.';

}  // namespace zchart::messages

#endif
