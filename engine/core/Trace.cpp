#include "engine/core/Trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "engine/core/File.h"

namespace lootline {

double TraceRound(double v) {
    if (!std::isfinite(v) || std::abs(v) >= 1e9) return v;
    // Below a billion, v * 1e6 is exact enough that the rounding lands on the decimal a reader
    // expects, and the division gives the double nearest to that decimal.
    const double r = std::round(v * 1e6) / 1e6;
    return r == 0 ? 0.0 : r;
}

namespace {

// Numbers that are not whole, rounded in place, through objects and arrays.
void RoundNumbers(Json& j) {
    if (j.is_number_float()) {
        j = TraceRound(j.get<double>());
    } else if (j.is_structured()) {
        for (Json& child : j) RoundNumbers(child);
    }
}

// A rounded float as text: the decimals it has, at most kTraceDecimals, and ".0" for a whole one
// (so that it still reads as a float). Large ones and non-finite ones go through the library.
void AppendFloat(std::string& out, double v) {
    if (!std::isfinite(v) || std::abs(v) >= 1e9) {
        out += Json(v).dump();
        return;
    }
    const long long micro = std::llround(v * 1e6);
    const unsigned long long a = static_cast<unsigned long long>(micro < 0 ? -micro : micro);
    char digits[32];
    std::snprintf(digits, sizeof digits, "%s%llu.%06llu", micro < 0 ? "-" : "", a / 1000000, a % 1000000);
    std::string s = digits;
    while (s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
    out += s;
}

void AppendText(std::string& out, const Json& j) {
    switch (j.type()) {
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (!first) out += ',';
                first = false;
                out += Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::replace);
                out += ':';
                AppendText(out, it.value());
            }
            out += '}';
            break;
        }
        case Json::value_t::array: {
            out += '[';
            for (size_t i = 0; i < j.size(); ++i) {
                if (i) out += ',';
                AppendText(out, j[i]);
            }
            out += ']';
            break;
        }
        case Json::value_t::number_float: AppendFloat(out, j.get<double>()); break;
        default: out += j.dump(-1, ' ', false, Json::error_handler_t::replace); break;
    }
}

}  // namespace

std::string TraceLineText(const Json& line) {
    std::string out;
    AppendText(out, line);
    return out;
}

Trace::~Trace() { (void)Close(); }

Result<void> Trace::Open(const std::string& path) {
    (void)Close();
    // Opened without blocking and truncated only once it is known to be a regular file: a FIFO
    // would hold the start until something reads it, and a device is no trace.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A FIFO without a reader answers ENXIO.
        if (errno == ENXIO) return Problem{path, "", "a regular file for the trace (it is a FIFO)"};
        return Problem{path, "", "a trace file that can be written (" + std::string(std::strerror(errno)) + ")"};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !IsOutputFile(info.st_mode, info.st_rdev)) {
        ::close(fd);
        return Problem{path, "", S_ISDIR(info.st_mode) ? "a file name for the trace (it is a folder)"
                                                     : "a regular file for the trace (it is a FIFO, a device or a socket)"};
    }
    if ((S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0) || ::fcntl(fd, F_SETFL, 0) != 0 ||
        !(file_ = ::fdopen(fd, "w"))) {
        const int err = errno;
        ::close(fd);
        return Problem{path, "", "a trace file that can be written (" + std::string(std::strerror(err)) + ")"};
    }
    path_ = path;
    regular_ = S_ISREG(info.st_mode);
    writeError_ = 0;
    return {};
}

Result<void> Trace::Close() {
    if (!file_) return {};
    if (std::fclose(file_) != 0 && writeError_ == 0) writeError_ = errno;
    file_ = nullptr;
    if (writeError_ == 0) return {};
    // A cut trace reads like a run that ended early: it goes, and the message says so.
    const bool removed = regular_ && ::unlink(path_.c_str()) == 0;
    return Problem{path_, "", "room to write the whole trace (" + std::string(std::strerror(writeError_)) + ")" +
                                  (removed ? "; the cut file is removed" : "")};
}

void Trace::Write(TraceEvent event, const Json& fields) {
    if (!Enabled()) return;
    Json line = Json::object();
    line["frame"] = clock_ ? clock_->frame : 0;
    // Frame times times the count, not the clock's sum of single-precision frame times, whose
    // last digits drift with every frame.
    const double t = !clock_ ? 0.0 : frameTime_ > 0 ? static_cast<double>(clock_->frame) * frameTime_ : clock_->time;
    line["t"] = TraceRound(t);
    line["event"] = std::string(event.Name());
    if (fields.is_object())
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            Json& value = line[it.key()] = it.value();
            RoundNumbers(value);
        }
    if (file_) {
        const std::string text = TraceLineText(line);
        if ((std::fputs(text.c_str(), file_) < 0 || std::fputc('\n', file_) == EOF || std::fflush(file_) != 0) &&
            writeError_ == 0)
            writeError_ = errno != 0 ? errno : EIO;
    }
    if (capture_) captured_.push_back(line);
    listeners_.Call(line);
}

std::vector<std::string> Trace::CapturedEvents() const {
    std::vector<std::string> out;
    for (const Json& j : captured_) out.push_back(j.value("event", std::string()));
    return out;
}

int Trace::AddListener(Listener l) { return listeners_.Add(std::move(l)); }

void Trace::RemoveListener(int id) { listeners_.Remove(id); }

}  // namespace lootline
