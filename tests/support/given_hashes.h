#pragma once
// The batch tool's analysis of a word file whose hashes a test gives, so
// that every figure is known without a hash function: equal words get equal
// hashes, as under any function, and every call takes the same time.

#include "cli/batch_run.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace hashdemo::test {

struct GivenHashes {
    WordList words;
    cli::HashLists lists;
    cli::FileSummary file;

    GivenHashes(const QByteArray& bytes, const QList<int>& hashes, float micros) {
        const std::int64_t fields = words.assign(bytes.toStdString());
        for (const int h : hashes) {
            lists.hashes.push_back(h);
            lists.times.push_back(micros);
        }
        file = cli::summarise(QStringLiteral("f"), fields, words, lists.hashes);
    }

    // The three tests and the tool's own figures, as for Additive (code 1).
    cli::FunctionResults analyse() const {
        return cli::analyse(cli::chooseFunctions(QStringLiteral("1"))->front(), words, file, lists);
    }
};

} // namespace hashdemo::test
