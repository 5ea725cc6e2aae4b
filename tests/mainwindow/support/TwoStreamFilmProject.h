#pragma once

#include "core/database/ModuleDatabase.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "mainwindow/support/Window1Fixture.h"

#include <gtest/gtest.h>

// The window's own players and a project of two tracks: a film with two
// audio streams in every slot, the stereo one chosen, and a plain film.
class TwoStreamFilmProject : public Window1Fixture {
protected:
    void SetUp() override {
        Window1Fixture::SetUp();
        Window1::setPlayerFactory({});
        film = makeTwoStreamFile(media, QStringLiteral("film.mp4"), true);
        plain = makeH264Clip(media, QStringLiteral("plain.mp4"), 2.0);
        ASSERT_MADE(film, plain);
        filmId = addTrack(QStringLiteral("Film"), 1, film, 3.0, 25);
        ASSERT_TRUE(
            ModuleDatabase::dbaUpdateSQL(QStringLiteral("UPDATE TRACK_LIST SET TRACK_FILEPATH_SECONDARY = ?, "
                                                        "TRACK_FILEPATH_TERTIARY = ? WHERE ID = ?"),
                                         {film, film, filmId}));
        plainId = addTrack(QStringLiteral("Plain"), 2, plain, 2.0, 25);
    }

    TempDir media;
    QString film;
    QString plain;
    qint64 filmId = 0;
    qint64 plainId = 0;
};
