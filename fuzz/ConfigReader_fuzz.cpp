// "mr.cfg" as damaged, cut or made-up content: Load reads it without reading
// outside the file, ends, and allocates no more than the file holds.
#include "FuzzSupport.h"
#include "storage/Config.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::WriteInput("mr.cfg", data, size);
    fuzz::WithinFileSize(size, [size] {
        Config config;
        fuzz::Check(config.Load("mr.cfg"), "an existing file loads");
        // The password block is unprotected on first use: a block made up
        // to look protected goes through the decryption's checks.
        const std::size_t texts = config.MantisUser().size() + config.DbUser().size() +
                                  config.DbPassword().size() + config.DbServer().size() +
                                  config.DbName().size();
        fuzz::Check(texts <= size, "no text holds more than the file");
    });
    return 0;
}
