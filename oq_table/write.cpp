#include "oq_table/write.hpp"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "textio/fatal.hpp"
#include "textio/files.hpp"

#ifdef KORVA_HAVE_HDF5
#include <hdf5.h>
#endif

namespace oq_table {

#ifdef KORVA_HAVE_HDF5
namespace {

// One HDF5 identifier, closed by its own close routine when it goes out of scope.
class Handle {
public:
    // HDF5 reports failure as a negative identifier. Throwing here means the destructor does not
    // run, and there is nothing to close.
    Handle(hid_t id, herr_t (*close)(hid_t), const std::string& what) : id_(id), close_(close) {
        if (id_ < 0) throw textio::Fatal(what);
    }
    // A copy would close the same identifier a second time.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (id_ >= 0) close_(id_);
    }
    hid_t id() const { return id_; }

private:
    hid_t id_;
    herr_t (*close_)(hid_t);
};

struct Writer {
    // Datasets and groups are created without modification times: the same table gives
    // the same bytes.
    std::string fail;  // "OpenQuake table file \"NAME\": cannot write "
    // Borrowed identifiers: the property lists belong to Handles in write_file and must stay open
    // while the Writer is used.
    hid_t no_times;
    hid_t group_no_times;

    // The product of dims must equal the number of values, because H5Dwrite reads as many doubles
    // as the dataspace holds. check_table has established the sizes beforehand.
    void dataset(hid_t where, const char* name, const std::vector<hsize_t>& dims,
                 const std::vector<double>& values, const std::string& metric = {}) const {
        const std::string what = fail + name;
        Handle space(H5Screate_simple(static_cast<int>(dims.size()), dims.data(), nullptr),
                     H5Sclose, what);
        // The stored type is fixed as little-endian; H5Dwrite converts from the machine's native
        // double.
        Handle set(
            H5Dcreate2(where, name, H5T_IEEE_F64LE, space.id(), H5P_DEFAULT, no_times, H5P_DEFAULT),
            H5Dclose, what);
        if (H5Dwrite(set.id(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) < 0)
            throw textio::Fatal(what);
        if (metric.empty()) return;
        const std::string what_attr = what + " attribute metric";
        // A variable-length string type, which is why the write below passes the address of a char
        // pointer and not the characters themselves.
        Handle type(H5Tcopy(H5T_C_S1), H5Tclose, what_attr);
        if (H5Tset_size(type.id(), H5T_VARIABLE) < 0 || H5Tset_cset(type.id(), H5T_CSET_UTF8) < 0)
            throw textio::Fatal(what_attr);
        Handle scalar(H5Screate(H5S_SCALAR), H5Sclose, what_attr);
        Handle attr(
            H5Acreate2(set.id(), "metric", type.id(), scalar.id(), H5P_DEFAULT, H5P_DEFAULT),
            H5Aclose, what_attr);
        const char* text = metric.c_str();
        if (H5Awrite(attr.id(), type.id(), &text) < 0) throw textio::Fatal(what_attr);
    }

    // One group of PGA, PGV, SA and T.
    void measures(hid_t file, const char* group, const OqTable& t, const std::vector<double>& pga,
                  const std::vector<double>& pgv, const std::vector<double>& sa) const {
        Handle g(H5Gcreate2(file, group, H5P_DEFAULT, group_no_times, H5P_DEFAULT), H5Gclose,
                 fail + group);
        // The middle dimension of 1 leaves the count at n_d * n_m, so the flat arrays are written
        // without rearranging.
        const std::vector<hsize_t> one{t.n_d(), 1, t.n_m()};
        dataset(g.id(), "PGA", one, pga);
        dataset(g.id(), "PGV", one, pgv);
        dataset(g.id(), "SA", {t.n_d(), t.n_p(), t.n_m()}, sa);
        dataset(g.id(), "T", {t.n_p()}, t.periods);
    }
};

// HDF5 prints its own error stack on standard error by default; the message of Fatal says
// what failed instead. The setting is the library's and is restored on the way out.
class QuietHdf5 {
public:
    QuietHdf5() {
        H5Eget_auto2(H5E_DEFAULT, &func_, &data_);
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    }
    QuietHdf5(const QuietHdf5&) = delete;
    QuietHdf5& operator=(const QuietHdf5&) = delete;
    // Runs during unwinding too, so the caller's error handler comes back after a failed write.
    ~QuietHdf5() { H5Eset_auto2(H5E_DEFAULT, func_, data_); }

private:
    H5E_auto2_t func_ = nullptr;
    void* data_ = nullptr;
};

void write_file(const std::string& tmp, const std::string& path, const OqTable& t,
                const std::string& metric) {
    const std::string fail = "OpenQuake table file \"" + path + "\": cannot write ";
    Handle dcpl(H5Pcreate(H5P_DATASET_CREATE), H5Pclose, fail + "(property list)");
    Handle gcpl(H5Pcreate(H5P_GROUP_CREATE), H5Pclose, fail + "(property list)");
    if (H5Pset_obj_track_times(dcpl.id(), 0) < 0 || H5Pset_obj_track_times(gcpl.id(), 0) < 0)
        throw textio::Fatal(fail + "(property list)");
    const Writer w{fail, dcpl.id(), gcpl.id()};
    // Truncation replaces a temporary file left by an earlier run.
    Handle file(H5Fcreate(tmp.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT), H5Fclose,
                "OpenQuake table file \"" + path + "\" cannot be created");
    w.dataset(file.id(), "Mw", {t.n_m()}, t.mw);
    std::vector<double> distances;
    distances.reserve(t.n_d() * t.n_m());
    // Repeats each distance once per magnitude: 10 and 31.6 km with three magnitudes become 10,
    // 10, 10, 31.6, 31.6, 31.6, the row-major order of [2, 1, 3].
    for (double r : t.distances) distances.insert(distances.end(), t.n_m(), r);
    w.dataset(file.id(), "Distances", {t.n_d(), 1, t.n_m()}, distances, metric);
    w.measures(file.id(), "IMLs", t, t.pga, t.pgv, t.sa);
    w.measures(file.id(), "Total", t, t.total_pga, t.total_pgv, t.total_sa);
    // Pushes buffered data out while a failure can still be reported; the Handle destructor
    // ignores the result of closing.
    if (H5Fflush(file.id(), H5F_SCOPE_GLOBAL) < 0)
        throw textio::Fatal("OpenQuake table file \"" + path + "\" cannot be written");
}

}  // namespace

#ifdef KORVA_HDF5_STATIC
// In a static program (the static HDF5 library), HDF5's loader of filter plugins is the
// one caller of the dynamic loader, whose static form would need the shared C library at
// run time. The program loads no plugin (write_oq_table turns the loading off, and the
// tables use no filter); these answer the loader's calls, linked in their place
// (-Wl,--wrap, see CMakeLists.txt), with "no library".
extern "C" {
void* __wrap_dlopen(const char*, int) { return nullptr; }
void* __wrap_dlsym(void*, const char*) { return nullptr; }
int __wrap_dlclose(void*) { return 0; }
char* __wrap_dlerror() {
    static char text[] = "this program loads no HDF5 plugin";
    return text;
}
}
#endif

bool hdf5_available() { return true; }

void write_oq_table(const std::string& path, const OqTable& table, const std::string& metric) {
    check_table(table, "OpenQuake table file \"" + path + "\" not written");
    const std::string tmp = textio::unfinished_name(path);
    {
        QuietHdf5 quiet;
        H5PLset_loading_state(0);  // no filter plugins: the tables use no filter
        try {
            write_file(tmp, path, table, metric);
        } catch (...) {
            std::remove(tmp.c_str());
            throw;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::remove(tmp.c_str());
        throw textio::Fatal("OpenQuake table file \"" + path +
                            "\" cannot be written: " + ec.message());
    }
}

#else

bool hdf5_available() { return false; }

void write_oq_table(const std::string& path, const OqTable& table, const std::string&) {
    // An unusable table is reported with its own fault even in a build that could not write it.
    check_table(table, "OpenQuake table file \"" + path + "\" not written");
    throw textio::Fatal("this build has no HDF5: OpenQuake tables cannot be written");
}

#endif

}  // namespace oq_table
