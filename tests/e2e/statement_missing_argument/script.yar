Prompt, name, Who, Your name
Message, info
Notice, 
