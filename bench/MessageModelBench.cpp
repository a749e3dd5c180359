// Speed of the message model's codecs against a plain memory copy of the
// same bytes in the same run: a batch of 10,000 parameter lists and a
// dataset stream of 100,000 rows by 20 fields, each written and read.
// Prints "name: value unit" lines and "ratio name: value" lines (codec time
// over copy time; the aim is at most 3).
#include "protocol/MessageModel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

using namespace zel::protocol;
using TClock = std::chrono::steady_clock;

namespace {

// Best time of Runs runs of Work, in seconds.
double Best(int Runs, const std::function<void()> &Work) {
  double Min = 1e30;
  for (int I = 0; I < Runs; ++I) {
    const auto T0 = TClock::now();
    Work();
    Min = std::min(Min, std::chrono::duration<double>(TClock::now() - T0).count());
  }
  return Min;
}

volatile size_t Sink;

// A plain copy of Bytes into a new buffer, as the codecs also make theirs.
double CopyTime(const std::string &Bytes, int Runs) {
  return Best(Runs, [&] {
    std::string Copy(Bytes.size(), '\0');
    std::memcpy(Copy.data(), Bytes.data(), Bytes.size());
    Sink = Sink + static_cast<unsigned char>(Copy[Copy.size() / 2]);
  });
}

void Report(const std::string &Name, size_t Bytes, double Seconds, double Copy) {
  std::printf("%s: %.1f MB/s\n", Name.c_str(), Bytes / Seconds / 1e6);
  std::printf("ratio %s: %.2f\n", Name.c_str(), Seconds / Copy);
}

// Times Write (into a new archive) and Read (from the archive Write makes)
// Runs times each, and a plain copy of the same bytes, and reports them.
void Measure(const std::string &Name, int Runs, const std::function<void(TArch &)> &Write,
             const std::function<void(TArch &)> &Read) {
  TArch Out;
  Write(Out);
  const std::string Image = Out.GetStream().Bytes();
  const double WriteTime = Best(Runs, [&] {
    TArch A;
    Write(A);
    Sink = Sink + static_cast<size_t>(A.GetStream().Size());
  });
  TMemoryStream In(Image);
  const double ReadTime = Best(Runs, [&] {
    In.SetPosition(0);
    TArch A(In);
    Read(A);
  });
  const double Copy = CopyTime(Image, Runs * 3);
  std::printf("%s_size: %zu bytes\n", Name.c_str(), Image.size());
  Report(Name + "_write", Image.size(), WriteTime, Copy);
  Report(Name + "_read", Image.size(), ReadTime, Copy);
}

void BenchBatch() {
  TFBPacketBuilder B;
  TFBPacket &P = B.BeginPacket();
  TFBSQLQuery &Q = P.GetCommand(0).AddSQL(
      "execute procedure sp_change_status(:id, :id_status, :name, :stamp, :complete, :note)",
      nullptr, "ChangeStatus");
  for (int I = 0; I < 10000; ++I) {
    Q.AddParamList();
    Q.ParamByName("id").SetAsInteger(I);
    Q.ParamByName("id_status").SetAsInteger(I % 17);
    Q.ParamByName("name").SetAsString("task number " + std::to_string(I));
    Q.ParamByName("stamp").SetAsDateTime(45000.5 + I);
    Q.ParamByName("complete").SetAsFloat(I * 0.01);
    Q.ParamByName("note").Clear();
  }
  Measure(
      "batch", 15, [&](TArch &A) { P.SaveToArch(A); },
      [](TArch &A) {
        TFBPacketBuilder Server;
        Server.BeginPacket().LoadFromArch(A);
      });
}

void BenchDataSet() {
  TMemData D;
  for (int F = 0; F < 20; ++F) {
    const std::string Name = "F" + std::to_string(F);
    switch (F % 5) {
    case 0: D.AddField(Name, ftInteger); break;
    case 1: D.AddField(Name, ftString, 64); break;
    case 2: D.AddField(Name, ftFloat); break;
    case 3: D.AddField(Name, ftDateTime); break;
    case 4: D.AddField(Name, ftLargeint); break;
    }
  }
  D.Open();
  for (int R = 0; R < 100000; ++R) {
    D.Append();
    for (int F = 0; F < 20; ++F) {
      TField &Fd = D.Field(F + 1);
      switch (F % 5) {
      case 0: Fd.SetAsInteger(R * 20 + F); break;
      case 1: Fd.SetAsString("value " + std::to_string(R) + "/" + std::to_string(F)); break;
      case 2: Fd.SetAsFloat(R * 0.5 + F); break;
      case 3: Fd.SetAsDateTime(45000 + R / 1440.0); break;
      case 4:
        if (R % 3)
          Fd.SetAsLargeInt(int64_t(R) << 20);
        break;
      }
    }
    D.Post();
  }
  Measure(
      "dataset", 7, [&](TArch &A) { WriteDataSetToArch(A, &D); },
      [](TArch &A) {
        TMemData R;
        ReadDataSetFromArch(A, &R, true);
      });
}

} // namespace

int main() {
  BenchBatch();
  BenchDataSet();
  return 0;
}
