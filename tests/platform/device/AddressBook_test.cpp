// The address book: empty and open without a contacts file; with one, the first access request
// asks the person (scripted here), and the answer decides what the book gives.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/device/AddressBook.h"
#include "platform/foundation/File.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SdkAnswers.h"
#include "platform/ui/Application.h"
#include "platform/ui/OutsidePrompt.h"
#include "support/PlatformTest.h"

using namespace plat;

namespace {

class AddressBookTest : public tuka::test::PlatformTest {
protected:
    // Each test starts from a cleared book, prompt, scripted answers and application, and writes a
    // one-card file with two numbers. The book reads that file only once a test passes it to
    // setSourceFile.
    void SetUp() override {
        PlatformTest::SetUp();
        fresh();
        file = root() + "/contacts.vcf";
        ASSERT_TRUE(file::writeAtomic(file, "BEGIN:VCARD\nVERSION:3.0\nN:张;三;;;\nTEL:13800138000\nTEL:010-1234\n"
                                            "END:VCARD\n"));
    }
    void TearDown() override {
        // Clearing again after each test keeps a remembered answer or open prompt from reaching
        // the next test.
        fresh();
        PlatformTest::TearDown();
    }
    static void fresh() {
        AddressBook::shared().reset();
        OutsidePrompt::dismissAll();
        SdkAnswers::shared().reset();
        Application::shared().reset();
    }
    // Requests access and drains the run loop so the answer arrives; nullopt means no answer came.
    std::optional<bool> request() {
        std::optional<bool> granted;
        AddressBook::shared().requestAccess([&granted](bool g) { granted = g; });
        runUntilIdle();
        return granted;
    }
    std::string file;
};

TEST_F(AddressBookTest, WithoutAFileTheBookIsEmptyAndOpen) {
    auto& book = AddressBook::shared();
    // With no source file set, access counts as granted and no prompt is shown.
    EXPECT_EQ(book.accessStatus(), ContactsAccess::Granted);
    EXPECT_EQ(request(), true);
    EXPECT_TRUE(book.people().empty());
    EXPECT_TRUE(OutsidePrompt::shownKinds().empty());
}

TEST_F(AddressBookTest, TheFirstRequestAsksAndTheAnswerHolds) {
    struct Case {
        const char* answer;
        bool granted;
        std::size_t people;
    };
    for (const Case& c : {Case{"grant", true, 1}, Case{"deny", false, 0}}) {
        SCOPED_TRACE(c.answer);
        // Clears the remembered answer so each case asks anew.
        fresh();
        auto& book = AddressBook::shared();
        book.setSourceFile(file);
        EXPECT_EQ(book.accessStatus(), ContactsAccess::NotDetermined);
        EXPECT_TRUE(book.people().empty());  // nothing before the person answered
        SdkAnswers::shared().set("contacts.access", {c.answer});
        EXPECT_EQ(request(), c.granted);
        EXPECT_EQ(book.accessStatus(), c.granted ? ContactsAccess::Granted : ContactsAccess::Denied);
        const auto people = book.people();
        ASSERT_EQ(people.size(), c.people);
        if (c.granted) {
            EXPECT_EQ(people[0].phoneNumbers.size(), 2u);
        }
        // Scripting the opposite answer shows the second request reuses the first answer instead
        // of prompting again.
        SdkAnswers::shared().set("contacts.access", {c.granted ? "deny" : "grant"});
        EXPECT_EQ(request(), c.granted);  // asked once only
        EXPECT_EQ(OutsidePrompt::shownKinds(), std::vector<std::string>{"contacts.access"});
    }
}

// The invitation list reads the book on a background queue and waits there for the answer,
// which the person gives on the main thread.
TEST_F(AddressBookTest, ABackgroundReaderWaitsForTheAnswer) {
    AddressBook::shared().setSourceFile(file);
    std::atomic<int> count{-1};
    // The reader waits on a condition variable until the callback runs. The answered flag covers
    // spurious wakeups and a callback that comes before the wait.
    std::thread reader([&count] {
        std::mutex m;
        std::condition_variable cv;
        bool answered = false;
        AddressBook::shared().requestAccess([&](bool) {
            std::lock_guard lock(m);
            answered = true;
            cv.notify_all();
        });
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return answered; });
        count = static_cast<int>(AddressBook::shared().people().size());
    });
    // The main run loop must turn for the prompt to appear, with 10 as the bound; answering it on
    // the main thread then wakes the reader.
    ASSERT_TRUE(RunLoop::main().runUntil([] { return OutsidePrompt::frontmost() != nullptr; }, 10));
    EXPECT_EQ(OutsidePrompt::frontmost()->title(), "“途卡打车”想访问您的通讯录");
    OutsidePrompt::frontmost()->answer("grant");
    reader.join();
    // Once access is granted, the reader sees the file's one person.
    EXPECT_EQ(count, 1);
}

}  // namespace
