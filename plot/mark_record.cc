#include "plot/mark_record.h"

namespace zchart {

void writeMarkRecord(BufferedOutput& plotFile, std::int16_t penNumber, MarkCorner corner) {
  plotFile.write("SP");
  plotFile.writeInteger(penNumber);
  plotFile.write(";PU");
  plotFile.writeInteger(corner.x);
  plotFile.write(",");
  plotFile.writeInteger(corner.y);
  plotFile.write(";ER2,2\r\n");
}

}  // namespace zchart
