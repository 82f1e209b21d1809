/*
 * Checks how stations trade documents, folders and coins with the character and the helpers, and
 * how a desk turns its documents into coins or folders at the station in its placeUse. Tests write
 * amounts straight into the stations, put a body on a station's volume and step the world clock.
 * Counts change at once, while drawn items and flights follow over later frames, so the two are
 * checked separately. After a conversion the receiving station's volume goes off for half a
 * second, and bodies still standing there enter anew when it returns; several tests depend on that
 * delay.
 */
#include <gtest/gtest.h>

#include "progress/data_to_save.hpp"
#include "support/chain_world.hpp"

using namespace game;
using testing_support::ChainFixture;

namespace {

// The character given a capacity and a load of documents, drawn.
void load(ChainFixture& f, int capacity, int docs) {
    f.player->playerAmountToCarry = capacity;
    // The documents are handed over by the game's own routine, not by writing the count, so that
    // the count and the drawn items agree. The frame after it lets the drawing catch up.
    f.player->startRoutine(f.player->ShowItems(0, docs, PlayerItemType::documents, 0));
    f.frames(1);
}

// Where each flying item launched from now on was when it appeared, in order of appearance, over `seconds`.
std::vector<dw::Vec3> launchPoints(ChainFixture& f, double seconds) {
    std::vector<dw::Vec3> points;
    // A flight is known by its creation serial: a landed item's object flies again as a new one.
    std::vector<uint64_t> seen;
    // Marking these as seen leaves them out of the result, so a caller that has already stepped a
    // frame must add the first flight itself.
    for (Projectile* p : f.flights()) seen.push_back(p->serial());  // earlier flights still in the air
    auto collect = [&] {
        for (Projectile* p : f.flights())
            if (std::find(seen.begin(), seen.end(), p->serial()) == seen.end()) {
                seen.push_back(p->serial());
                points.push_back(p->transform().position());
            }
    };
    collect();
    double end = f.world->time().time() + seconds;
    while (f.world->time().time() < end) {
        // One frame at a time, because a flight moves on after it appears: a later look would
        // record a point on its way and not its slot.
        f.frames(1);
        collect();
    }
    return points;
}

// More than 4 units from the centre of every station built here, so moving a body to it ends its
// visit.
const dw::Vec3 kAway{0, 0, -6};

}  // namespace

TEST(Exchange, APileHandsOverAsMuchAsTheHandsHaveRoomFor) {
    struct Case {
        const char* what;
        int capacity, carried, pile, carriedAfter, pileAfter;
    };
    // What changes hands is the smaller of the room left and the pile: 10 - 4 leaves room for 6,
    // so 9 becomes 3. In the last case the room is 6 - 8 = -2, so two documents go back and the
    // pile rises from 9 to 11, past its maximum of 10.
    for (Case c : {Case{"room for 6 of 9", 10, 4, 9, 10, 3},
                   {"all of a pile of 4", 10, 0, 4, 4, 0},
                   {"full hands take nothing", 6, 6, 3, 6, 3},
                   {"the surplus after the capacity boost goes back, past the maximum", 6, 8, 9, 6, 11}}) {
        ChainFixture f;
        // 12 slots, so that even the 11 documents of the last case can all be drawn.
        PlaceToUse& pile = f.station(UseType::pickingDocuments, {-3, 0, 3}, 12);
        pile.startItemAmount = 10;
        pile.SetItemMaxAmount();
        pile.itemAmount = c.pile;
        pile.UpdateItemCount();
        load(f, c.capacity, c.carried);
        f.place(*f.player, pile.object().transform().position());
        EXPECT_EQ(f.player->playerDocsAmount, c.carriedAfter) << c.what;  // at once
        EXPECT_EQ(pile.itemAmount, c.pileAfter) << c.what;
        EXPECT_EQ(f.shownSlots(pile), c.pileAfter) << c.what;
        // The sound and the tutorial key are expected in every case, even when full hands take
        // nothing.
        EXPECT_EQ(f.plays("playerEfx"), (std::vector<std::string>{"pickItem"})) << c.what;
        EXPECT_TRUE(f.world->prefs().hasKey("docs"));  // the tutorial step is done
        EXPECT_EQ(f.shownDocs(), c.carried) << c.what;
        f.run(0.25);
        EXPECT_EQ(f.shownDocs(), c.carriedAfter) << c.what;  // a quarter second later
        // Only documents moving into the hands fly: 6, 4, 0 and 0 for the four cases. The surplus
        // going back launches nothing.
        EXPECT_EQ(static_cast<int>(f.flights().size()), std::max(0, c.carriedAfter - c.carried)) << c.what;
        ASSERT_EQ(pile.workers.size(), 1u);
        EXPECT_EQ(pile.workers[0]->player.get(), f.player);
        f.place(*f.player, kAway);
        EXPECT_TRUE(pile.workers.empty());
    }
}

TEST(Exchange, WrongCargoAndEmptyHandsAreRefused) {
    ChainFixture f;
    // Neighbouring stations are 6 units apart, so placing the character on one takes it off the
    // one before.
    PlaceToUse& docsPile = f.station(UseType::pickingDocuments, {-3, 0, 3});
    PlaceToUse& folderPile = f.station(UseType::pickingFolders, {-3, 0, -3});
    PlaceToUse& desk = f.station(UseType::placingDocuments, {3, 0, 3});
    PlaceToUse& receiver = f.station(UseType::placingFolders, {3, 0, -3});
    for (PlaceToUse* s : {&docsPile, &folderPile, &desk, &receiver}) s->maxItemAmount = s->startItemAmount = 10;
    docsPile.SetItemMaxAmount();
    folderPile.SetItemMaxAmount();
    docsPile.itemAmount = folderPile.itemAmount = 5;
    f.player->playerAmountToCarry = 10;
    f.player->playerFolderAmount = 2;  // folders in hand: no documents taken, no documents dropped
    f.place(*f.player, docsPile.object().transform().position());
    f.place(*f.player, desk.object().transform().position());
    EXPECT_EQ(docsPile.itemAmount, 5);
    EXPECT_EQ(desk.itemAmount, 0);
    f.player->playerFolderAmount = 0;
    f.player->playerDocsAmount = 2;  // documents in hand: no folders taken, none dropped at a receiver
    f.place(*f.player, folderPile.object().transform().position());
    f.place(*f.player, receiver.object().transform().position());
    EXPECT_EQ(folderPile.itemAmount, 5);
    EXPECT_EQ(receiver.itemAmount, 0);
    EXPECT_EQ(f.player->playerDocsAmount, 2);
    f.player->playerDocsAmount = 0;  // empty hands at a desk
    f.place(*f.player, desk.object().transform().position());
    EXPECT_EQ(desk.itemAmount, 0);
    EXPECT_TRUE(f.flights().empty());
}

TEST(Exchange, ADeskTakesEveryDocumentInTheHands) {
    ChainFixture f;
    PlaceToUse& desk = f.station(UseType::placingDocuments, {3, 0, 3});
    // Far above the 5 documents carried, so the maximum plays no part in this drop.
    desk.maxItemAmount = 40;
    load(f, 10, 5);
    f.place(*f.player, desk.object().transform().position());
    EXPECT_EQ(f.player->playerDocsAmount, 0);
    EXPECT_EQ(desk.itemAmount, 5);
    EXPECT_EQ(f.plays("playerEfx"), (std::vector<std::string>{"dropItem"}));
    EXPECT_TRUE(f.world->prefs().hasKey("docsplace"));  // no folder pile in the level yet
    EXPECT_FALSE(f.world->prefs().hasKey("docsplace2"));
    f.run(0.26);
    EXPECT_EQ(f.shownDocs(), 0);
    EXPECT_FALSE(f.player->myAnim->getBool("carry"));
    // The slots are already filled while all five documents are still in the air; drawing does not
    // wait for the landings.
    EXPECT_EQ(f.shownSlots(desk), 5);
    EXPECT_EQ(f.flights().size(), 5u);
}

TEST(Exchange, ACoinSpotGivesAllItsCoinsAtOnceWithOneFlyingCoinPerTwenty) {
    struct Case {
        int coins, flying;
    };
    // Whole twenties count: 65 coins send 3, 40 send 2 and 200 send 10. 7 coins hold no whole
    // twenty, yet two still fly.
    for (Case c : {Case{7, 2}, {65, 3}, {40, 2}, {200, 10}}) {
        ChainFixture f;
        PlaceToUse& spot = f.station(UseType::pickingCoin, {5, 0, -1}, 20);
        spot.itemAmountDivider = 10;
        spot.maxItemAmount = 500;
        spot.itemAmount = c.coins;
        f.gc->coins = 10;
        f.player->Root().setPosition(spot.object().transform().position());
        // Exactly one frame: enough to enter the volume and launch coin 0, but too short for it to
        // move from its slot.
        f.frames(1);
        EXPECT_EQ(f.gc->coins, 10 + c.coins) << c.coins;  // at once
        EXPECT_EQ(spot.itemAmount, 0);
        EXPECT_TRUE(spot.used);
        EXPECT_EQ(spot.moneyItemAmount, c.flying);
        EXPECT_EQ(f.shownSlots(spot), 0);
        EXPECT_EQ(f.plays("playerEfx"), (std::vector<std::string>{"pickMoney"}));
        EXPECT_TRUE(f.player->canvasHolder->activeSelf());  // the overhead count
        // Coin i leaves from slot i, and all fly to the character's root.
        auto atOnce = f.flights();  // coin 0 left in the entering frame and has not moved yet
        ASSERT_EQ(atOnce.size(), 1u);
        dw::Vec3 first = atOnce[0]->transform().position();
        auto points = launchPoints(f, 0.5);
        // launchPoints skips flights already in the air when it starts, so coin 0 is put back at
        // the front to keep index i equal to slot i.
        points.insert(points.begin(), first);
        ASSERT_EQ(static_cast<int>(points.size()), c.flying) << c.coins;
        for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(points[i], spot.itemPacks[i]->transform().position());
        EXPECT_EQ(f.ui->coinsValueText->text, std::to_string(10 + c.coins));
        EXPECT_EQ(f.player->playerMoneyText->text.front(), '$');
        // Collected: stepping on again before the next payment gives nothing.
        f.place(*f.player, kAway);
        // Written directly and not paid in by a desk, so the spot keeps its used mark. A payment
        // clears that mark, and without one the 5 coins stay where they are.
        spot.itemAmount = 5;
        f.place(*f.player, spot.object().transform().position());
        EXPECT_EQ(f.gc->coins, 10 + c.coins);
    }
}

TEST(Exchange, CollectionsAndPickUpsBeyondThePileSlotsStartFromTheLastSlot) {
    ChainFixture f;
    // 100 coins on a spot of 2 slots: five coins fly, from slots 0, 1, 1, 1, 1.
    PlaceToUse& spot = f.station(UseType::pickingCoin, {5, 0, -1}, 2);
    spot.itemAmountDivider = 50;
    spot.maxItemAmount = 500;
    spot.itemAmount = 100;
    f.gc->coins = 0;
    f.player->Root().setPosition(spot.object().transform().position());
    // Called before any frame has run, so the very first coin is caught too and nothing has to be
    // added by hand.
    auto points = launchPoints(f, 0.3);
    EXPECT_EQ(f.gc->coins, 100);
    ASSERT_EQ(points.size(), 5u);
    dw::Vec3 slot0 = spot.itemPacks[0]->transform().position(), slot1 = spot.itemPacks[1]->transform().position();
    EXPECT_EQ(points[0], slot0);
    // 100 / 20 gives five coins, and coin i takes slot min(i, 1) because the spot has just two.
    for (size_t i = 1; i < 5; ++i) EXPECT_EQ(points[i], slot1) << i;
    f.place(*f.player, kAway);

    // A pile of 5 documents on 3 slots: the pick-up starts from the top slot there is.
    PlaceToUse& pile = f.station(UseType::pickingDocuments, {-3, 0, 3}, 3);
    pile.startItemAmount = 10;
    pile.SetItemMaxAmount();
    pile.itemAmount = 5;
    f.player->playerAmountToCarry = 10;
    f.player->Root().setPosition(pile.object().transform().position());
    points = launchPoints(f, 0.3);
    EXPECT_EQ(f.player->playerDocsAmount, 5);
    EXPECT_EQ(pile.itemAmount, 0);
    ASSERT_EQ(points.size(), 5u);
    // All five start from slot 2, the last of the three, without stepping down to the lower slots
    // as the pile shrinks.
    for (auto& p : points) EXPECT_EQ(p, pile.itemPacks[2]->transform().position());
    f.place(*f.player, kAway);

    // A coin spot without slots: the coins leave from its point.
    PlaceToUse& bare = f.station(UseType::pickingCoin, {8, 0, -1}, 0);
    bare.maxItemAmount = 500;
    bare.itemAmount = 30;
    f.player->Root().setPosition(bare.object().transform().position());
    points = launchPoints(f, 0.3);
    // The 100 coins of the first spot are still in the balance: 100 + 30.
    EXPECT_EQ(f.gc->coins, 130);
    ASSERT_EQ(points.size(), 1u);  // 30 coins: one flying coin
    for (auto& p : points) EXPECT_EQ(p, bare.Point().position());
}

TEST(Exchange, ADeskPaysItsPricePerDocumentIntoItsCoinSpot) {
    ChainFixture f;
    PlaceToUse& desk = f.station(UseType::placingDocuments, {3, 0, 3});
    PlaceToUse& spot = f.station(UseType::pickingCoin, {6, 0, 3});
    auto& record = spot.object().addComponent<DataToSave>();
    spot.moneyDataToSave = &record;
    desk.placeUse = &spot;
    desk.maxItemAmount = 10;
    desk.itemStartPrice = 12;
    desk.SetItemPrice();
    spot.maxItemAmount = 500;
    spot.itemAmountDivider = 4;
    // Set beforehand so that the payment can be seen to clear it; while it stays set, a visitor
    // collects nothing.
    spot.used = true;
    desk.itemAmount = 2;
    desk.ConvertDocumentsToPayment();
    EXPECT_EQ(desk.itemAmount, 1);
    EXPECT_EQ(spot.itemAmount, 12);
    EXPECT_FALSE(spot.used);
    EXPECT_EQ(record.moneyAmount, 12);  // the price of this payment
    EXPECT_EQ(f.plays("efx2"), (std::vector<std::string>{"pickMoney"}));
    EXPECT_FALSE(spot.myCollider->enabled());  // refreshed, so bodies on it enter again
    EXPECT_EQ(f.flights().size(), 1u);         // 12 ÷ 4 coins, 0.04 s apart
    f.run(0.1);
    // With 0.04 s between launches the three coins leave at about 0, 0.04 and 0.08 s, all before
    // this check at 0.1 s.
    EXPECT_EQ(f.flights().size(), 3u);
    // Brings the total to 0.55 s, just past the half second for which the volume stays off.
    f.run(0.45);
    EXPECT_TRUE(spot.myCollider->enabled());
}

TEST(Exchange, AFolderDeskMakesOneFolderOfThreeDocumentsPerTick) {
    struct Case {
        int docs;
        std::vector<int> deskAfterTicks, pileAfterTicks;
    };
    // A tick needs three whole documents: 7 becomes 4, then 1, and the last one stays on the desk
    // while the pile stops at 2. With 2 documents no folder is ever made.
    for (Case c : {Case{2, {2, 2}, {0, 0}}, Case{7, {4, 1, 1}, {1, 2, 2}}}) {
        ChainFixture f;
        PlaceToUse& desk = f.station(UseType::placingDocuments, {3, 0, 3});
        PlaceToUse& pile = f.station(UseType::pickingFolders, {6, 0, 3});
        desk.noMoney = true;
        desk.placeUse = &pile;
        desk.maxItemAmount = 20;
        pile.startItemAmount = 10;
        pile.SetItemMaxAmount();
        desk.itemAmount = c.docs;
        desk.periodBewteenSpawns = 1;
        desk.SetSpawnTime();
        desk.readyToSpawn = true;
        for (size_t tick = 0; tick < c.deskAfterTicks.size(); ++tick) {
            // The extra 0.05 s puts every check shortly after a tick, so that rounding of frame
            // times cannot move a tick to the wrong side.
            f.run(tick == 0 ? 1.05 : 1.0);
            EXPECT_EQ(desk.itemAmount, c.deskAfterTicks[tick]) << c.docs << " documents, tick " << tick;
            EXPECT_EQ(pile.itemAmount, c.pileAfterTicks[tick]) << c.docs << " documents, tick " << tick;
        }
    }
}

TEST(Exchange, StandingOnACoinSpotCollectsAgainHalfASecondAfterEachPayment) {
    ChainFixture f;
    PlaceToUse& desk = f.station(UseType::placingDocuments, {3, 0, 3});
    PlaceToUse& spot = f.station(UseType::pickingCoin, {6, 0, 3});
    desk.placeUse = &spot;
    desk.maxItemAmount = 10;
    desk.itemStartPrice = 5;
    desk.SetItemPrice();
    spot.maxItemAmount = 500;
    spot.itemAmountDivider = 5;
    f.gc->coins = 0;
    // Entering an empty spot still marks it used. The character stays here for the rest of the
    // test, so each collection has to come from the volume switching off and on again.
    f.place(*f.player, spot.object().transform().position());  // nothing to collect yet
    EXPECT_TRUE(spot.used);
    desk.itemAmount = 3;
    // Longer than the half-second wait, so each payment is collected before the next one arrives.
    desk.periodBewteenSpawns = 1;
    desk.SetSpawnTime();
    desk.readyToSpawn = true;
    for (int payment = 1; payment <= 3; ++payment) {
        while (spot.itemAmount == 0) f.frames(1, 0.01f);
        double paidAt = f.world->time().time();
        // The new coins lie on the spot and are not yet in the balance, which holds only the
        // earlier payments.
        EXPECT_EQ(f.gc->coins, 5 * (payment - 1));
        while (f.gc->coins < 5 * payment && f.world->time().time() < paidAt + 1) f.frames(1, 0.01f);
        // The tolerance covers two frames of 0.01 s. The loop above gives up after a second, so a
        // missing collection fails here instead of hanging.
        EXPECT_NEAR(f.world->time().time() - paidAt, 0.5, 0.025) << "payment " << payment;
        EXPECT_EQ(spot.itemAmount, 0);
    }
}

TEST(Exchange, TenBodiesOnAPileAreServedAtOnceAfterATickTheEleventhASecondLater) {
    ChainFixture f;
    PlaceToUse& desk = f.station(UseType::placingDocuments, {3, 0, 3});
    (void)desk;
    PlaceToUse& pile = f.station(UseType::pickingDocuments, {-3, 0, 3});
    pile.startItemAmount = 30;
    pile.SetItemMaxAmount();
    std::vector<NPCController*> helpers;
    for (int i = 0; i < 11; ++i)
        helpers.push_back(&f.helper({-3.5f + 0.1f * static_cast<float>(i), 0, 3}, 1, "helper" + std::to_string(i)));
    f.frames(1);
    ASSERT_EQ(pile.workers.size(), 11u);  // all entered an empty pile and took nothing
    f.run(0.3);
    // More than the eleven helpers can carry at one document each, so a helper left unserved was
    // held back by the batch limit and not by an empty pile.
    pile.itemAmount = 20;
    pile.SpawnItems();  // one tick: everybody on the pile is served 0.3 s later
    double tick = f.world->time().time();
    auto served = [&] {
        int n = 0;
        // With a capacity of 1 each, the sum of documents is also the number of helpers served.
        for (auto* h : helpers) n += h->botDocsAmount;
        return n;
    };
    while (served() == 0) f.frames(1, 0.01f);
    EXPECT_NEAR(f.world->time().time() - tick, 0.3, 0.011);
    EXPECT_EQ(served(), 10);
    // The helper created last is the one left over; it gets its document in a second batch, 0.3 +
    // 1 s after the tick.
    EXPECT_EQ(helpers[10]->botDocsAmount, 0);
    while (served() == 10 && f.world->time().time() < tick + 3) f.frames(1, 0.01f);
    EXPECT_NEAR(f.world->time().time() - tick, 1.3, 0.011);
    EXPECT_EQ(helpers[10]->botDocsAmount, 1);
}

TEST(Exchange, HelpersTradeThroughTheirOwnRoutinesAndNeverTouchCoins) {
    ChainFixture f;
    PlaceToUse& desk = f.station(UseType::placingDocuments, {3, 0, 3});
    PlaceToUse& pile = f.station(UseType::pickingDocuments, {-3, 0, 3});
    PlaceToUse& folders = f.station(UseType::pickingFolders, {-3, 0, -3});
    PlaceToUse& spot = f.station(UseType::pickingCoin, {6, 0, 3});
    desk.maxItemAmount = 20;
    pile.startItemAmount = 10;
    pile.SetItemMaxAmount();
    pile.itemAmount = 7;
    spot.maxItemAmount = 100;
    spot.itemAmount = 30;
    // The stations get this time before the helper exists, so that it can find them when it looks
    // for a target.
    f.run(0.2);  // registered
    NPCController& h = f.helper({0, 0, -3}, 4);
    f.place(h.object(), pile.object().transform().position());
    EXPECT_EQ(h.botDocsAmount, 4);
    // The helper's capacity of 4 sets the limit: 7 - 4 leaves 3, and these remain for the last
    // check, which needs a document pile worth going to.
    EXPECT_EQ(pile.itemAmount, 3);
    // Helpers are heard through a different source from the character, whose sounds play on
    // playerEfx.
    EXPECT_EQ(f.plays("efx2"), (std::vector<std::string>{"pickItem"}));
    f.run(0.26);
    int shown = 0;
    for (auto& d : h.documentsPacks) shown += d->activeSelf();
    EXPECT_EQ(shown, 4);
    EXPECT_TRUE(h.myAnim->getBool("carry"));
    f.place(h.object(), desk.object().transform().position());
    EXPECT_EQ(h.botDocsAmount, 0);
    EXPECT_EQ(desk.itemAmount, 4);
    f.place(h.object(), spot.object().transform().position());
    EXPECT_EQ(spot.itemAmount, 30);
    EXPECT_EQ(f.gc->coins, 0);
    // An empty folder pile sends the helper to a document pile instead.
    folders.itemAmount = 0;
    f.place(h.object(), folders.object().transform().position());
    EXPECT_EQ(h.behaviour, NPCController::Behaviour::pickDocs);
    EXPECT_EQ(h.targetDocsPickSpot.get(), &pile.transform());  // the station itself, where its volume is
}

TEST(Exchange, FullDesksAndReceiversKeepConverting) {
    // A desk at its maximum used to freeze its clock for ever: nothing else drains a desk.
    struct Case {
        UseType type;
    };
    for (Case c : {Case{UseType::placingDocuments}, {UseType::placingFolders}}) {
        ChainFixture f;
        PlaceToUse& s = f.station(c.type, {3, 0, 3});
        PlaceToUse& spot = f.station(UseType::pickingCoin, {6, 0, 3});
        s.placeUse = &spot;
        s.maxItemAmount = 4;
        s.itemAmount = 4;
        s.itemStartPrice = 3;
        s.SetItemPrice();
        spot.maxItemAmount = 100;
        s.periodBewteenSpawns = 1;
        s.SetSpawnTime();
        s.readyToSpawn = true;
        // Just past two ticks of one second. Each tick takes one document and pays 3 coins, so the
        // station goes from 4 to 2 and the spot gets 6.
        f.run(2.05);
        EXPECT_EQ(s.itemAmount, 2) << dw::enumName(c.type);
        EXPECT_EQ(spot.itemAmount, 6);
        // A drop onto a full station is still held to its maximum.
        s.startRoutine(s.ChangeItemNumber(10, 0));
        // 2 + 10 would be 12 and is cut to 4. No frame runs in between, so the routine has to
        // change the count as soon as it is started.
        EXPECT_EQ(s.itemAmount, 4);
    }
}

TEST(Exchange, AReEnabledVolumeReportsTheBodiesInsideAsEntering) {
    ChainFixture f;
    PlaceToUse& pile = f.station(UseType::pickingFolders, {-3, 0, 3});
    PlaceToUse& desk = f.station(UseType::placingDocuments, {3, 0, 3});
    desk.noMoney = true;
    desk.placeUse = &pile;
    desk.maxItemAmount = 10;
    pile.startItemAmount = 10;
    pile.SetItemMaxAmount();
    f.player->playerAmountToCarry = 10;
    // The pile is still empty, so the character takes nothing and simply stays standing on it.
    f.place(*f.player, pile.object().transform().position());
    desk.itemAmount = 3;
    // Called directly, without waiting for the desk's clock: three documents make one folder and
    // switch the pile's volume off.
    desk.ConvertDocumentsToFolders();
    EXPECT_EQ(pile.itemAmount, 1);
    EXPECT_TRUE(pile.workers.empty());  // the volume is off
    f.run(0.49);
    EXPECT_EQ(f.player->playerFolderAmount, 0);
    // The two checks at 0.49 s and 0.52 s enclose the half second after which the volume comes
    // back and reports the character as entering.
    f.run(0.03);
    EXPECT_EQ(f.player->playerFolderAmount, 1);  // taken without stepping off
    EXPECT_EQ(pile.workers.size(), 1u);
}
